// File and folder helpers of the host, over UTF-8 paths with "/" between
// the names.
#pragma once

#include <cstdint>
#include <string>

#include "host/id_file.h"
#include "host/pm_string.h"

namespace host {

struct FileUtils {
    // Folder that holds "Plug-Ins" (the running host's; empty without one).
    static void GetAppFolder(IDFile* folder);
    // Roaming application-data folder; with a non-empty name, that subfolder
    // of it. False without a running host.
    static bool GetAppRoamingDataFolder(IDFile* folder, const PMString& name);
    // Creates the folder (and, with createParents, its missing parents); true
    // when it exists as a folder afterwards.
    static bool CreateFolderIfNeeded(const IDFile& folder, bool createParents = true);
    // "/"; the name keeps the host's spelling.
    static PMString GetDirectorySeperator();
    // Joins with exactly one separator; an empty path gives the name alone.
    static void AppendPath(IDFile* path, const PMString& name);
    static IDFile PMStringToIDFile(const PMString& path);
    static PMString IDFileToPMString(const IDFile& file);
    static IDFile PMStringToSysFile(const PMString& path) { return PMStringToIDFile(path); }
    static PMString SysFileToPMString(const IDFile& file) { return IDFileToPMString(file); }
    // The folder part, without the separator after it ("/" for a file at the
    // root, empty for a bare name).
    static void GetPathOnly(const IDFile& file, IDFile* folder);
    // The last name of the path.
    static PMString GetFileName(const IDFile& file);
    // The last name without its extension.
    static PMString GetBaseFileName(const IDFile& file);
    // The extension of the last name, without the dot; empty without one.
    static PMString GetExtension(const IDFile& file);
    // True when a file or folder of that path exists.
    static bool DoesFileExist(const IDFile& file);
    static bool IsDirectory(const IDFile& file);
    // Moves a file into `folder` under its own name; `moved` receives the new path.
    static bool MoveFileW(const IDFile& file, const IDFile& folder, IDFile* moved);
    // Copies a file's bytes to `target`, created or replaced; false when the
    // source cannot be read or the target written (no partial target stays).
    static bool CopyFileW(const IDFile& source, const IDFile& target);
    // True when the file can be opened with `access` (see host/file_ops.h).
    static bool CanOpen(const IDFile& file, int32_t access);
    // Modification time in seconds since 1970.
    static bool GetModificationDate(const IDFile& file, uint32_t* date);
};

}  // namespace host
