/*
 * Works on paths as '/'-separated strings inside IDFile and PMString, including joining, splitting
 * and name and extension parts. It also answers folder queries through Host::Current and checks
 * existence with std::filesystem. None of the path helpers touch the disk. Any filesystem error
 * becomes a false result, never an exception.
 */
#include "host/file_utils.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "host/host_runtime.h"

namespace host {
namespace {

constexpr char kSeparator = '/';

std::string_view LastName(std::string_view path) {
    const size_t at = path.rfind(kSeparator);
    // Examples: "a/b.txt" gives "b.txt", "b.txt" gives itself, and "a/" gives an empty name.
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

// Position of the extension's dot in a name; npos without one. A name that
// starts with its only dot (".profile") has no extension.
size_t ExtensionDot(std::string_view name) {
    // The last dot wins. For "archive.tar.gz" the dot is at 11, so the base is "archive.tar" and
    // the extension is "gz". For "file." the extension is empty.
    const size_t dot = name.rfind('.');
    return dot == 0 ? std::string_view::npos : dot;
}

}  // namespace

void FileUtils::GetAppFolder(IDFile* folder) {
    if (folder == nullptr) return;
    const Host* host = Host::Current();
    // With no current host the folder becomes an empty path.
    folder->SetPath(host != nullptr ? host->ApplicationFolder() : std::string());
}

bool FileUtils::GetAppRoamingDataFolder(IDFile* folder, const PMString& name) {
    if (folder == nullptr) return false;
    const Host* host = Host::Current();
    if (host == nullptr) {
        folder->SetPath(std::string());
        return false;
    }
    folder->SetPath(host->RoamingFolder());
    // The name is joined with AppendPath, so "/home/u/.config" plus "App" gives
    // "/home/u/.config/App".
    if (!name.empty()) AppendPath(folder, name);
    return true;
}

bool FileUtils::CreateFolderIfNeeded(const IDFile& folder, bool createParents) {
    if (folder.empty()) return false;
    const std::filesystem::path path(folder.GetPath());
    std::error_code ec;
    if (createParents) {
        std::filesystem::create_directories(path, ec);
    } else {
        std::filesystem::create_directory(path, ec);
    }
    // Errors from creation are ignored. The result is whether a directory stands at the path
    // afterwards, so a folder that already existed also gives true.
    return std::filesystem::is_directory(path, ec);
}

PMString FileUtils::GetDirectorySeperator() { return PMString(std::string_view(&kSeparator, 1)); }

void FileUtils::AppendPath(IDFile* path, const PMString& name) {
    if (path == nullptr) return;
    std::string joined = path->GetPath();
    // A separator is added only when one is missing. "" plus "x" gives "x", and "/a/" plus "x"
    // gives "/a/x".
    if (!joined.empty() && joined.back() != kSeparator) joined += kSeparator;
    joined += name.GetUTF8String();
    path->SetPath(std::move(joined));
}

IDFile FileUtils::PMStringToIDFile(const PMString& path) { return IDFile(path.GetUTF8String()); }

PMString FileUtils::IDFileToPMString(const IDFile& file) { return PMString(file.GetPath()); }

void FileUtils::GetPathOnly(const IDFile& file, IDFile* folder) {
    if (folder == nullptr) return;
    const std::string& path = file.GetPath();
    const size_t at = path.rfind(kSeparator);
    if (at == std::string::npos) {
        folder->SetPath(std::string());
    } else {
        // At 0 the root is kept: "/b" gives "/", "/a/b" gives "/a", and "b" with no separator
        // gives an empty path.
        folder->SetPath(path.substr(0, at == 0 ? 1 : at));
    }
}

PMString FileUtils::GetFileName(const IDFile& file) { return PMString(LastName(file.GetPath())); }

PMString FileUtils::GetBaseFileName(const IDFile& file) {
    const std::string_view name = LastName(file.GetPath());
    const size_t dot = ExtensionDot(name);
    // "notes.txt" gives "notes", and ".profile" stays whole.
    return PMString(dot == std::string_view::npos ? name : name.substr(0, dot));
}

PMString FileUtils::GetExtension(const IDFile& file) {
    const std::string_view name = LastName(file.GetPath());
    const size_t dot = ExtensionDot(name);
    // The extension has no dot: "notes.txt" gives "txt", and a name without an extension gives an
    // empty string.
    return PMString(dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1));
}

bool FileUtils::DoesFileExist(const IDFile& file) {
    if (file.empty()) return false;
    std::error_code ec;
    // An empty file or a filesystem error gives false.
    return std::filesystem::exists(std::filesystem::path(file.GetPath()), ec);
}

bool FileUtils::IsDirectory(const IDFile& file) {
    if (file.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_directory(std::filesystem::path(file.GetPath()), ec);
}

}  // namespace host
