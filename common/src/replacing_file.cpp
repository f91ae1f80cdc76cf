#include "common/replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "common/file_layer.h"

namespace {

// A name taken by someone else is tried again under another; this many
// collisions in a row mean something keeps the folder full of our names.
constexpr int kTempNameTries = 64;

// A hidden name beside the file that nobody can guess in advance: a name
// known beforehand could be planted as a link by anyone who writes the folder.
std::string TempName(const std::string& path, std::random_device& random) {
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x%08x", random(), random());
    return path.substr(0, nameStart) + "." + path.substr(nameStart) + suffix;
}

}  // namespace

ReplacingFile::ReplacingFile(const std::string& path, LinkAtPath links)
    : path_(links == LinkAtPath::kReplaceTarget ? LinkTargetPath(path) : path) {
    if (path_.empty()) {
        errno = ENOENT;
        Fail("create", path_);
        return;
    }
    if (IsMarkedReadOnly(path_.c_str())) {
        errno = EACCES;
        Fail("replace", path_);
        return;
    }
    std::random_device random;
    for (int i = 0; i < kTempNameTries; ++i) {
        tempPath_ = TempName(path_, random);
        // Readable as the umask allows, like any file the site edits by hand.
        // O_EXCL never opens what is there, a link included.
        fd_ = ::open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) {
        Fail("create", tempPath_);
        tempPath_.clear();  // not ours: never removed
    }
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
}

void ReplacingFile::Fail(const char* step, const std::string& path) {
    if (error_.empty()) error_ = std::string(step) + " \"" + path + "\": " + std::strerror(errno);
}

void ReplacingFile::Fail(const char* step) { Fail(step, tempPath_); }

void ReplacingFile::Write(std::string_view bytes) {
    while (error_.empty() && !bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            Fail("write", tempPath_);
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

bool ReplacingFile::Commit() {
    if (!error_.empty()) return false;
    if (::fsync(fd_) != 0) Fail("flush", tempPath_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail("close", tempPath_);
    if (!error_.empty()) return false;
    // Marked read-only while the new text was written: still protected.
    if (IsMarkedReadOnly(path_.c_str())) {
        errno = EACCES;
        Fail("replace", path_);
        return false;
    }
    if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        Fail("rename", tempPath_);
        return false;
    }
    committed_ = true;
    return true;
}
