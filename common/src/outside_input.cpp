/*
 * Opens a path read-only and keeps the descriptor only for a regular file, along with its size. On
 * failure no descriptor is kept and errno tells why; anything that is not a regular file gives
 * EINVAL and sets the not-regular flag. ReadUpTo reads until the count is reached or the file
 * ends. Release hands the descriptor over, so the destructor no longer closes it.
 */
#include "common/outside_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

InputFile::InputFile(const char* path) {
    if (path == nullptr) {
        errno = ENOENT;
        return;
    }
    // Without O_NONBLOCK the open of a pipe waits for a writer. The flag
    // changes nothing for the regular files that are kept.
    const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // Saved first, because close may change errno.
        const int error = errno;
        ::close(fd);
        errno = error;
        return;
    }
    if (!S_ISREG(info.st_mode)) {
        notRegular_ = true;
        ::close(fd);
        errno = EINVAL;
        return;
    }
    fd_ = fd;
    size_ = static_cast<int64_t>(info.st_size);
}

InputFile::~InputFile() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t InputFile::ReadUpTo(void* buffer, size_t count) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, bytes + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(done);
}

int InputFile::Release() { return std::exchange(fd_, -1); }
