// The folders a job file passes through and the moves between them:
// hot folder -> "in_process" -> deleted, or -> "completed".
#pragma once

#include <string>

#include "host/id_file.h"

inline constexpr const char* kInProcessFolderName = "in_process";
inline constexpr const char* kCompletedFolderName = "completed";

struct WorkFolders {
    host::IDFile watched;
    host::IDFile inProcess;
    host::IDFile completed;
};

// The watched folder and its two work folders.
WorkFolders WorkFoldersOf(const std::string& watchedFolderText);
// The same, with the two work folders made when missing.
WorkFolders CreateWorkFolders(const std::string& watchedFolderText);

// Deletes `name` in `folder` when it is there.
void DeleteFileInFolderIfExists(const std::string& name, const host::IDFile& folder);

// A file of `name` already in a work folder is a job of its own: in
// "in_process" the only copy of a job that stopped half-way, in "completed" an
// older job of the same name. It is renamed aside, never deleted. Gives the
// new name, or empty when nothing of that name was there. `failed` is set
// when it could not be renamed.
std::string KeepEarlierCopy(const std::string& name, const host::IDFile& folder, bool* failed);

// The log text of a failed move: no closing quotation mark after the folder.
std::string MoveErrorText(const std::string& name, const host::IDFile& folder);

// Names of the files (not folders) in `folder`, sorted.
std::string ListedFileNames(const host::IDFile& folder);
