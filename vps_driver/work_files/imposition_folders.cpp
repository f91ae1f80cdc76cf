/*
 * Finds or creates the Imposition folder inside the base folder, and tells whether a path is
 * rooted. Both folder functions work down from the base folder, creating each level when needed;
 * GetImpositionFolder also hands the resulting path back to the caller.
 */
#include "work_files/imposition_folders.h"

#include "common/config_folder.h"
#include "host/file_utils.h"

namespace vespren {

void CreateImpositionFolder() {
    host::IDFile folder;
    GetBaseFolder(&folder);
    host::FileUtils::CreateFolderIfNeeded(folder, false);
    host::FileUtils::AppendPath(&folder, host::PMString(kImpositionFolderName));
    host::FileUtils::CreateFolderIfNeeded(folder, false);
}

void GetImpositionFolder(host::IDFile* folder) {
    if (folder == nullptr) return;
    GetBaseFolder(folder);
    host::FileUtils::CreateFolderIfNeeded(*folder, true);
    host::FileUtils::AppendPath(folder, host::PMString(kImpositionFolderName));
    host::FileUtils::CreateFolderIfNeeded(*folder, false);
}

int16_t IsDriveLetterPath(std::string_view path, char* separator) {
    const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    // Examples: "C:\x" and "/tmp" give 1, while "C:/x" and "x" give 0.
    if (path.size() >= 3 && isLetter(path[0]) && path[1] == ':' && path[2] == '\\') {
        if (separator != nullptr) *separator = '\\';
        return 1;
    }
    if (!path.empty() && path[0] == '/') {
        if (separator != nullptr) *separator = '/';
        return 1;
    }
    return 0;
}

}  // namespace vespren
