// The one way a file that comes from outside is opened for reading (the
// sources a container packs, fonts, the command file, settings records): it
// is opened without waiting, looked at through the open descriptor, and kept
// only when it is a regular file. A pipe, a device or a socket at such a path
// would make the first open or read wait for a writer that may never come,
// holding the job (and the host) for ever.
#pragma once

#include <cstddef>
#include <cstdint>

class InputFile {
public:
    explicit InputFile(const char* path);
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // True when a regular file is open.
    explicit operator bool() const { return fd_ >= 0; }
    int get() const { return fd_; }
    // True when the path names something other than a regular file (a
    // folder, a pipe, a device): refused, nothing of it is read.
    bool NotRegular() const { return notRegular_; }
    // The file's size when it was opened.
    int64_t Size() const { return size_; }
    // Reads up to `count` bytes, stopping early only at the end of the file:
    // the count read, or -1 when a read failed.
    int64_t ReadUpTo(void* buffer, size_t count);
    // Hands the descriptor to the caller, who closes it.
    int Release();

private:
    int fd_ = -1;
    bool notRegular_ = false;
    int64_t size_ = 0;
};
