// Foldwright's entries in the host's File menu: a separator, the imposition
// submenu and its seven actions with their separators. The actions are the
// product family's; Foldwright only places them.
#pragma once

namespace foldwright {

// Adds the entries and sets the actions' properties; a host without an
// action manager or menus gets nothing, and nothing is reported.
void AddFileMenuEntries();

}  // namespace foldwright
