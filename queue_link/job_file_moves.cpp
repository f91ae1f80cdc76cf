/*
 * Builds a watched folder's two work folders as its children and performs the file operations the
 * watcher needs on them. These are deleting a finished job, renaming an earlier file of the same
 * name aside, composing the text for a failed move and listing a folder's files. Paths are built
 * through the host's file utilities. Renaming and listing go through std::filesystem and report
 * errors through error codes.
 */
#include "job_file_moves.h"

#include <filesystem>
#include <set>

#include "host/file_ops.h"
#include "host/file_utils.h"
#include "job_extension.h"

namespace {

host::IDFile Child(const host::IDFile& folder, const std::string& name) {
    host::IDFile child = folder;
    host::FileUtils::AppendPath(&child, host::PMString(name));
    return child;
}

}  // namespace

// Only builds the paths; nothing is created here, so the work folders may not exist yet.
WorkFolders WorkFoldersOf(const std::string& watchedFolderText) {
    WorkFolders folders;
    folders.watched = host::FileUtils::PMStringToSysFile(host::PMString(watchedFolderText));
    folders.inProcess = Child(folders.watched, kInProcessFolderName);
    folders.completed = Child(folders.watched, kCompletedFolderName);
    return folders;
}

WorkFolders CreateWorkFolders(const std::string& watchedFolderText) {
    WorkFolders folders = WorkFoldersOf(watchedFolderText);
    host::FileUtils::CreateFolderIfNeeded(folders.inProcess);
    host::FileUtils::CreateFolderIfNeeded(folders.completed);
    return folders;
}

void DeleteFileInFolderIfExists(const std::string& name, const host::IDFile& folder) {
    const host::IDFile file = Child(folder, name);
    if (host::FileUtils::DoesFileExist(file)) host::WFileUtility::DeleteFileW(file);
}

std::string KeepEarlierCopy(const std::string& name, const host::IDFile& folder, bool* failed) {
    *failed = false;
    const host::IDFile earlier = Child(folder, name);
    if (!host::FileUtils::DoesFileExist(earlier)) return {};
    // "job.json" becomes "job (kept 1).json": the extension stays, so the
    // site can still run it by hand.
    const std::string_view extension = JobFileExtension(name);
    // For "job.json" the stem is "job"; for "README" the extension is empty and the stem is the
    // whole name.
    const std::string stem = name.substr(0, name.size() - extension.size());
    // Tries "(kept 1)" upward and takes the first free name; if every name from 1 to 9999 is
    // taken, failed is set.
    for (int n = 1; n < 10000; ++n) {
        const std::string keptName = stem + " (kept " + std::to_string(n) + ")" + std::string(extension);
        const host::IDFile kept = Child(folder, keptName);
        if (host::FileUtils::DoesFileExist(kept)) continue;
        std::error_code ec;
        std::filesystem::rename(earlier.GetPath(), kept.GetPath(), ec);
        // A rename error ends the search at once, without trying the next number, and sets failed.
        if (ec) break;
        return keptName;
    }
    *failed = true;
    return {};
}

std::string MoveErrorText(const std::string& name, const host::IDFile& folder) {
    return "Error: unable to move file \"" + name + "\" to folder \"" +
           host::FileUtils::IDFileToPMString(folder).GetUTF8String();
}

std::string ListedFileNames(const host::IDFile& folder) {
    std::set<std::string> names;
    std::error_code ec;
    // A listing error ends the loop with the names read so far; an entry whose type cannot be read
    // is counted as a file.
    for (std::filesystem::directory_iterator it(folder.GetPath(), ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory(ec)) names.insert(it->path().filename().string());
    std::string text;
    // Names a and b give "\"a\", \"b\"", in the set's sorted order.
    for (const std::string& n : names) text += (text.empty() ? "\"" : ", \"") + n + "\"";
    return text;
}
