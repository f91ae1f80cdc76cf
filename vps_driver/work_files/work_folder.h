// The merge plug-in's work folder, where a job's temporary files live. It is
// emptied at start-up and at every job start, so files of an earlier job
// never reach a new one.
#pragma once

#include <cstdint>

#include "host/id_file.h"

namespace vespren {

// Empties the folder that 537 names and keeps the folder: 0, or -1 when the
// merge plug-in gives no work folder (or is absent).
int16_t EmptyWorkFolder();

// True when `folder` is the merge plug-in's work folder (537), however the
// path is spelled: what lies there does not outlive the run.
bool IsWorkFolder(const char* folder);

// Deletes what the folder holds (with `recurse`, its subfolders and their
// contents too) and, with `deleteFolder`, the folder itself. A folder that is
// missing or cannot be listed is left alone; entries that cannot be deleted
// stay. Links are removed as links and never followed. A `keep` file (one
// the caller still needs, found wherever it lies in the tree) stays, and so
// do the folders that hold it. Returns 0.
int16_t DeleteFolderTree(const host::IDFile& folder, bool deleteFolder, bool recurse,
                         const host::IDFile* keep = nullptr);

}  // namespace vespren
