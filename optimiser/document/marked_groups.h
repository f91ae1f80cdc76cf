// The first pass (groups the merge plug-in marks are deleted) and the relink
// of placed graphics that the link plug-in confirms into the temp-files folder.
#pragma once

#include <cstdint>

#include "host/id_file.h"
#include "host/uid.h"

namespace host {
class IDocument;
}

namespace plenwise {

void DeleteMarkedGroups(host::IDocument* document, int32_t mode);
bool IsListedForMode4(const host::UIDRef& item);
int GroupOverlapsKeptItem(const host::UIDList& items, int32_t n);
bool IsDescendantOf(const host::UIDRef& group, host::UID uid);

void RelinkPlacedGraphics(host::IDocument* document);
// "Corvane"/"Tallowgrain"/"TempFiles" in the base folder, made level by level. 0.
int TempFilesFolder(host::IDFile* folder);
bool IsGraphicFrameItem(const host::UIDRef& item);
int RelinkToFolder(const host::UIDRef& frame, const host::IDFile& folder);

}  // namespace plenwise
