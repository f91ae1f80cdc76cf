/*
 * Deletes, moves, copies, checks whether a file opens and reads modification dates, using
 * std::filesystem and POSIX calls. A fault-injection layer sits in front of these operations.
 * FileOpsFaults records (operation, path) pairs in two process-wide sets: a pair in the fail set
 * makes the matching call return false, and a pair in the throw set makes it throw. Each operation
 * asks Failing about its first path before it touches the disk. Clear empties both sets.
 */
#include "host/file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <utility>

namespace host {
namespace {

namespace fs = std::filesystem;

using FaultSet = std::set<std::pair<FileOpsFaults::Op, std::string>>;

FaultSet& Faults() {
    static FaultSet faults;
    return faults;
}

FaultSet& Throws() {
    static FaultSet throws;
    return throws;
}

bool Failing(FileOpsFaults::Op op, const std::string& path) {
    // The throw set is checked first, so a pair that is in both sets throws rather than returning
    // false.
    if (Throws().count({op, path}) != 0) throw std::runtime_error("file system error on " + path);
    return Faults().count({op, path}) != 0;
}

}  // namespace

void FileOpsFaults::Fail(Op op, const std::string& path) { Faults().insert({op, path}); }
void FileOpsFaults::Throw(Op op, const std::string& path) { Throws().insert({op, path}); }
void FileOpsFaults::Clear() {
    Faults().clear();
    Throws().clear();
}

bool WFileUtility::DeleteFileW(const IDFile& file) {
    if (Failing(FileOpsFaults::Op::Delete, file.GetPath())) return false;
    std::error_code ec;
    // Directories are refused here because fs::remove would also delete an empty directory.
    if (fs::is_directory(fs::path(file.GetPath()), ec)) return false;
    return fs::remove(fs::path(file.GetPath()), ec) && !ec;
}

bool FileUtils::MoveFileW(const IDFile& file, const IDFile& folder, IDFile* moved) {
    if (Failing(FileOpsFaults::Op::Move, file.GetPath())) return false;
    const fs::path source(file.GetPath());
    const fs::path target = fs::path(folder.GetPath()) / source.filename();
    // A move never replaces a file: whatever has the name already stays.
    std::error_code ec;
    // symlink_status counts a dangling symlink at the target as an existing name, so such a link
    // is not replaced either.
    if (fs::exists(fs::symlink_status(target, ec))) return false;
    // rename reports an error across file systems, and there is no copy fallback, so such a move
    // returns false.
    fs::rename(source, target, ec);
    if (ec) return false;
    if (moved != nullptr) moved->SetPath(target.string());
    return true;
}

bool FileUtils::CopyFileW(const IDFile& source, const IDFile& target) {
    if (Failing(FileOpsFaults::Op::Copy, source.GetPath())) return false;
    std::error_code ec;
    // An existing target file is replaced, unlike in MoveFileW.
    fs::copy_file(fs::path(source.GetPath()), fs::path(target.GetPath()), fs::copy_options::overwrite_existing, ec);
    if (!ec) return true;
    // A copy cut short leaves nothing behind; a target that was the source stays.
    if (!fs::equivalent(fs::path(source.GetPath()), fs::path(target.GetPath()), ec) && !ec)
        fs::remove(fs::path(target.GetPath()), ec);
    return false;
}

bool FileUtils::CanOpen(const IDFile& file, int32_t access) {
    if (Failing(FileOpsFaults::Op::Open, file.GetPath())) return false;
    int mode = 0;
    if ((access & kOpenForRead) != 0) mode |= R_OK;
    if ((access & kOpenForWrite) != 0) mode |= W_OK;
    std::error_code ec;
    if (!fs::is_regular_file(fs::path(file.GetPath()), ec)) return false;
    // With neither read nor write requested (access 0), F_OK only tests that the file exists.
    // Directories were already refused above.
    return ::access(file.GetPath().c_str(), mode == 0 ? F_OK : mode) == 0;
}

bool FileUtils::GetModificationDate(const IDFile& file, uint32_t* date) {
    if (Failing(FileOpsFaults::Op::ModificationDate, file.GetPath())) return false;
    struct stat info {};
    if (::stat(file.GetPath().c_str(), &info) != 0) return false;
    // The time is cut to 32-bit seconds. A null date makes this call a plain check that stat
    // succeeds.
    if (date != nullptr) *date = static_cast<uint32_t>(info.st_mtime);
    return true;
}

}  // namespace host
