#include "replacing_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/file_layer.h"

// A file the site links into place is replaced where the link points, so the
// link stays and the settings stay where the site keeps them.
ReplacingFile::ReplacingFile(std::string path) : path_(LinkTargetPath(path)), newPath_(path_ + ".new") {
    // A ".new" left by an earlier run is removed, never opened: were it a
    // link, the text would go into whatever it names.
    ::unlink(newPath_.c_str());
    // Readable as the umask allows, like any file the site edits by hand.
    fd_ = ::open(newPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd_ < 0) Fail("create", newPath_);
}

ReplacingFile::~ReplacingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(newPath_.c_str());
}

void ReplacingFile::Fail(const char* step, const std::string& path) {
    if (error_.empty()) error_ = std::string(step) + " \"" + path + "\": " + std::strerror(errno);
}

void ReplacingFile::Write(std::string_view bytes) {
    while (error_.empty() && !bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            Fail("write", newPath_);
            return;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
}

bool ReplacingFile::Commit() {
    if (!error_.empty()) return false;
    if (::fsync(fd_) != 0) Fail("flush", newPath_);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail("close", newPath_);
    if (!error_.empty()) return false;
    if (IsMarkedReadOnly(path_.c_str())) {
        errno = EACCES;
        Fail("replace", path_);
        return false;
    }
    if (std::rename(newPath_.c_str(), path_.c_str()) != 0) {
        Fail("rename", newPath_);
        return false;
    }
    committed_ = true;
    return true;
}
