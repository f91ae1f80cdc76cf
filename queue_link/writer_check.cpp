#include "writer_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace {

class ReadOnlyFd {
public:
    explicit ReadOnlyFd(const std::string& path)
        // Non-blocking: opening must not wait for someone else's lease to be
        // broken.
        : fd_(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~ReadOnlyFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadOnlyFd(const ReadOnlyFd&) = delete;
    ReadOnlyFd& operator=(const ReadOnlyFd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

}  // namespace

WriterState WriterHoldsFile(const std::string& path) {
#ifdef F_SETLEASE
    const ReadOnlyFd fd(path);
    if (fd.get() < 0) return WriterState::kUnknown;
    if (::fcntl(fd.get(), F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
        return WriterState::kNone;
    }
    // EAGAIN is the one answer that means a writer; anything else (a file
    // system without leases, a file owned by another user) says nothing.
    return errno == EAGAIN ? WriterState::kHeld : WriterState::kUnknown;
#else
    (void)path;
    return WriterState::kUnknown;
#endif
}
