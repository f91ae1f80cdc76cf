// The database of the session's workspace, where application-wide persistent
// data is marked dirty.
#pragma once

#include "host/session.h"

// Not counted (the workspace owns it); null without a session or workspace.
host::IDataBase* WorkspaceDataBase();
