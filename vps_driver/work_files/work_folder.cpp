#include "work_files/work_folder.h"

#include <boost/filesystem.hpp>
#include <boost/system/error_code.hpp>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "common/path_block.h"
#include "common/text_conversion.h"
#include "host/file_utils.h"
#include "messages/outbound_messages.h"

namespace vespren {
namespace {

// Paths handed to the file layer are cut to this many bytes, terminator included.
constexpr size_t kPathBytes = 1024;

// The kept file itself, whatever path names it; a link to it is only a link.
bool IsKeptFile(const boost::filesystem::path& entry, boost::filesystem::file_status status, const host::IDFile* keep) {
    boost::system::error_code error;
    return keep != nullptr && boost::filesystem::is_regular_file(status) &&
           boost::filesystem::equivalent(entry, keep->GetPath(), error) && !error;
}

}  // namespace

int16_t EmptyWorkFolder() {
    PathOwner folder;
    SendWorkFolderQuery(folder.holder());
    if (folder.c_str() == nullptr) return -1;
    host::PMString path;
    UTF8PathToPMString(&path, folder.c_str());
    DeleteFolderTree(host::FileUtils::PMStringToIDFile(path), false, true);
    return 0;
}

bool IsWorkFolder(const char* folder) {
    if (folder == nullptr || folder[0] == '\0') return false;
    PathOwner work;
    SendWorkFolderQuery(work.holder());
    if (work.c_str() == nullptr) return false;
    const auto trimmed = [](std::string path) {
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        return path;
    };
    if (trimmed(work.c_str()) == trimmed(folder)) return true;
    boost::system::error_code error;
    const bool same = boost::filesystem::equivalent(work.c_str(), folder, error);
    return !error && same;
}

int16_t DeleteFolderTree(const host::IDFile& folder, bool deleteFolder, bool recurse, const host::IDFile* keep) {
    char utf8[kPathBytes];
    PMStringToCString(host::FileUtils::IDFileToPMString(folder), utf8, static_cast<int32_t>(sizeof utf8));
    const boost::filesystem::path root(utf8);

    boost::system::error_code error;
    boost::filesystem::directory_iterator entry(root, error);
    if (error) return 0;
    std::vector<host::IDFile> files;
    std::vector<host::IDFile> folders;
    for (; entry != boost::filesystem::directory_iterator(); entry.increment(error)) {
        if (error) break;
        // The entry's own status: a link is an entry to remove, never a way
        // out of the folder (a link to ".." or elsewhere is not recursed into).
        const boost::filesystem::file_status status = entry->symlink_status(error);
        if (error) continue;
        host::IDFile item(entry->path().string());
        if (boost::filesystem::is_directory(status)) {
            if (recurse) folders.push_back(std::move(item));
        } else if (!IsKeptFile(entry->path(), status, keep)) {
            files.push_back(std::move(item));
        }
    }
    // A folder that still holds the kept file is not empty, and stays.
    for (const host::IDFile& sub : folders) DeleteFolderTree(sub, true, recurse, keep);
    for (const host::IDFile& file : files) FileDelete(file.GetPath().c_str(), nullptr);
    if (deleteFolder) boost::filesystem::remove(root, error);
    return 0;
}

}  // namespace vespren
