#include "common/file_layer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>

#include "host/file_utils.h"
#include "host/pm_string.h"
#include "platform/file_faults.h"

namespace {

int PosixOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

const FileRuntime kPosixRuntime = {::read, ::write, ::close, PosixOpen};
const FileRuntime* g_runtime = &kPosixRuntime;

void SetOsError(int16_t* osError, int value) {
    if (osError != nullptr) *osError = static_cast<int16_t>(value);
}

// Paths go to the runtime as UTF-8; a path that is not UTF-8 names no file
// this layer could have been given by the host, so it is refused up front.
bool IsUsablePath(const char* path) { return host::IsValidUtf8(path); }

int OpenFlags(int16_t permission) {
    switch (permission) {
        case kOpenReadWrite:
        case kOpenReadWriteToo: return O_RDWR;
        case kOpenWriteOnly: return O_WRONLY;
        default: return O_RDONLY;
    }
}

int RuntimeOpen(const char* path, int flags, mode_t mode) {
    if (vdp_platform::FileFaultNow((flags & O_CREAT) != 0 ? "create" : "open", path)) return -1;
    return (g_runtime->open != nullptr ? g_runtime->open : PosixOpen)(path, flags, mode);
}

}  // namespace

void SetFileRuntime(const FileRuntime* runtime) { g_runtime = runtime != nullptr ? runtime : &kPosixRuntime; }

FileResultCode FileCreate(const char* path, FourCharCode /*creator*/, FourCharCode /*fileType*/, int16_t* osError,
                          FileResultCode incoming) {
    if (incoming != kFileOk) return incoming;
    if (path == nullptr) return kFileOk;
    if (!IsUsablePath(path)) {
        SetOsError(osError, EILSEQ);
        return kFileCreateFailed;
    }
    // Job files, element files and delivered copies are read by print services
    // and RIPs under other accounts: the umask, not this layer, narrows access.
    constexpr mode_t kNewFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IWGRP | S_IROTH | S_IWOTH;
    const int fd = RuntimeOpen(path, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, kNewFileMode);
    if (fd < 0) {
        SetOsError(osError, errno);
        return kFileCreateFailed;
    }
    ::close(fd);
    SetOsError(osError, 0);
    return kFileOk;
}

namespace {

FileResultCode OpenPath(const char* path, int16_t permission, int extraFlags, int16_t* descriptor, int16_t* osError,
                        FileResultCode incoming) {
    if (incoming != kFileOk) return incoming;
    if (path == nullptr || descriptor == nullptr) return kFileOk;
    *descriptor = -1;
    if (!IsUsablePath(path)) {
        SetOsError(osError, EILSEQ);
        return kFileOpenFailed;
    }
    const int fd = RuntimeOpen(path, OpenFlags(permission) | O_CLOEXEC | extraFlags, 0);
    if (fd < 0) {
        SetOsError(osError, errno);
        return kFileOpenFailed;
    }
    struct stat entry {};
    if ((extraFlags & O_NOFOLLOW) != 0 && (::fstat(fd, &entry) != 0 || !S_ISREG(entry.st_mode))) {
        ::close(fd);
        SetOsError(osError, EINVAL);
        return kFileOpenFailed;
    }
    // Descriptors travel as int16; one beyond that range cannot be handed on.
    if (fd > std::numeric_limits<int16_t>::max()) {
        ::close(fd);
        SetOsError(osError, EMFILE);
        return kFileOpenFailed;
    }
    *descriptor = static_cast<int16_t>(fd);
    SetOsError(osError, 0);
    return kFileOk;
}

}  // namespace

FileResultCode FileOpen(const char* path, int16_t permission, int16_t* descriptor, int16_t* osError,
                        FileResultCode incoming) {
    return OpenPath(path, permission, 0, descriptor, osError, incoming);
}

FileResultCode FileOpenCreated(const char* path, int16_t permission, int16_t* descriptor, int16_t* osError,
                               FileResultCode incoming) {
    // O_NONBLOCK: a fifo put in the file's place must not hang the open.
    return OpenPath(path, permission, O_NOFOLLOW | O_NONBLOCK, descriptor, osError, incoming);
}

FileResultCode FileGetSize(int16_t descriptor, int32_t* size, int16_t* osError, FileResultCode incoming) {
    if (incoming != kFileOk) return incoming;
    if (size == nullptr) return kFileOk;
    int64_t whole = -1;
    FileResultCode result = FileGetSize64(descriptor, &whole, osError, kFileOk);
    if (result == kFileOk && whole > std::numeric_limits<int32_t>::max()) {
        SetOsError(osError, EOVERFLOW);
        result = kFileSizeFailed;
    }
    *size = result == kFileOk ? static_cast<int32_t>(whole) : -1;
    return result;
}

FileResultCode FileGetSize64(int16_t descriptor, int64_t* size, int16_t* osError, FileResultCode incoming) {
    if (incoming != kFileOk) return incoming;
    if (size == nullptr) return kFileOk;
    SetOsError(osError, 0);
    // A regular file's size is one stat away; the seek to the end and back
    // (three calls for every element file a job file takes in) stays for
    // what the stat cannot size.
    struct stat entry {};
    if (::fstat(descriptor, &entry) == 0 && S_ISREG(entry.st_mode)) {
        *size = static_cast<int64_t>(entry.st_size);
        return kFileOk;
    }
    const off_t current = ::lseek(descriptor, 0, SEEK_CUR);
    const off_t end = ::lseek(descriptor, 0, SEEK_END);
    const int endError = errno;  // the seek back must not hide why the end was not found
    if (current >= 0) ::lseek(descriptor, current, SEEK_SET);
    if (end < 0) {
        SetOsError(osError, endError);
        *size = -1;
        return kFileSizeFailed;
    }
    *size = static_cast<int64_t>(end);
    return kFileOk;
}

FileResultCode FileSetPosition(int16_t descriptor, int16_t mode, int32_t offset, int16_t* osError,
                               FileResultCode incoming) {
    if (incoming != kFileOk) return incoming;
    SetOsError(osError, 0);
    int whence = SEEK_SET;
    switch (mode) {
        case kSeekFromStart:
        case kSeekFromStartToo: whence = SEEK_SET; break;
        case kSeekFromEnd: whence = SEEK_END; break;
        case kSeekFromCurrent: whence = SEEK_CUR; break;
        default: return kFileSeekFailed;
    }
    if (::lseek(descriptor, offset, whence) < 0) {
        SetOsError(osError, errno);
        return kFileSeekFailed;
    }
    return kFileOk;
}

FileResultCode FileRead(int16_t descriptor, void* buffer, int32_t* count, int16_t* osError,
                        FileResultCode incoming) {
    if (incoming != kFileOk) return incoming;
    SetOsError(osError, 0);
    if (count == nullptr) return kFileOk;
    const int32_t asked = *count > 0 ? *count : 0;
    auto* bytes = static_cast<uint8_t*>(buffer);
    int32_t done = 0;
    FileResultCode result = kFileOk;
    while (done != asked) {
        const int32_t piece = asked - done < kFilePieceBytes ? asked - done : kFilePieceBytes;
        const ssize_t n = vdp_platform::FileFaultNow("read")
                              ? -1
                              : g_runtime->read(descriptor, bytes + done, static_cast<size_t>(piece));
        if (n < 0) {
            if (errno == EINTR) continue;
            SetOsError(osError, errno);
            result = kFileReadFailed;
            break;
        }
        if (n == 0) {
            SetOsError(osError, kOsErrorEndOfFile);
            break;
        }
        done += static_cast<int32_t>(n);
    }
    *count = done;
    return result;
}

FileResultCode FileWrite(int16_t descriptor, const void* bytes, int32_t* count, int16_t* osError,
                         FileResultCode incoming) {
    if (incoming != kFileOk) return incoming;
    SetOsError(osError, 0);
    if (count == nullptr) return kFileOk;
    const int32_t asked = *count > 0 ? *count : 0;
    const auto* source = static_cast<const uint8_t*>(bytes);
    int32_t done = 0;
    FileResultCode result = kFileOk;
    while (done != asked) {
        const int32_t piece = asked - done < kFilePieceBytes ? asked - done : kFilePieceBytes;
        const ssize_t n = vdp_platform::FileFaultNow("write")
                              ? -1
                              : g_runtime->write(descriptor, source + done, static_cast<size_t>(piece));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) SetOsError(osError, errno);
        if (n != piece) {
            result = kFileWriteFailed;
            break;
        }
        done += piece;
    }
    *count = done;
    return result;
}

namespace {

// A file marked read-only is protected by its own flag, as on the desktop
// platform, whatever the folder allows (and whoever runs the process).
bool MarkedReadOnly(const struct stat& entry) { return S_ISREG(entry.st_mode) && (entry.st_mode & S_IWUSR) == 0; }

}  // namespace

bool IsMarkedReadOnly(const char* path) {
    struct stat entry {};
    return ::lstat(path, &entry) == 0 && MarkedReadOnly(entry);
}

namespace {

// `mayBeMarked`: the file may be a user's, whose read-only mark is looked at
// first; a work file of our own is removed without that look.
FileResultCode DeletePath(const char* path, int16_t* osError, bool mayBeMarked) {
    SetOsError(osError, 0);
    if (path == nullptr) return kFileOk;
    if (!IsUsablePath(path)) {
        SetOsError(osError, EILSEQ);
        return kFileDeleteFailed;
    }
    // The entry itself is judged: a link is removed as a link.
    // A name with nothing behind it is answered from that look alone. The
    // entry is read only when lstat filled it: it is not cleared before.
    if (mayBeMarked) {
        struct stat entry;
        if (::lstat(path, &entry) != 0) {
            if (errno == ENOENT) {
                SetOsError(osError, kOsErrorFileNotFound);
                return kFileOk;
            }
        } else if (MarkedReadOnly(entry)) {
            SetOsError(osError, EACCES);
            return kFileDeleteFailed;
        }
    }
    if (!vdp_platform::FileFaultNow("delete", path) && ::unlink(path) == 0) return kFileOk;
    if (errno == ENOENT) {
        SetOsError(osError, kOsErrorFileNotFound);
        return kFileOk;
    }
    SetOsError(osError, errno);
    return kFileDeleteFailed;
}

}  // namespace

FileResultCode FileRenameOver(const char* from, const char* to, int16_t* osError) {
    SetOsError(osError, 0);
    if (from == nullptr || to == nullptr || !IsUsablePath(from) || !IsUsablePath(to)) {
        SetOsError(osError, EILSEQ);
        return kFileWriteFailed;
    }
    if (vdp_platform::FileFaultNow("rename", to) || std::rename(from, to) != 0) {
        SetOsError(osError, errno);
        return kFileWriteFailed;
    }
    return kFileOk;
}

FileResultCode FileDelete(const char* path, int16_t* osError) { return DeletePath(path, osError, true); }

FileResultCode FileDeleteWorkFile(const char* path, int16_t* osError) { return DeletePath(path, osError, false); }

int16_t FileClose(int16_t descriptor) {
    if (descriptor < 0) return 0;
    const auto close = g_runtime->close != nullptr ? g_runtime->close : ::close;
    return static_cast<int16_t>(close(descriptor));
}

char DirectorySeparator() {
    static const char separator = [] {
        const std::string s = host::FileUtils::GetDirectorySeperator().GetUTF8String();
        return s.size() == 1 ? s[0] : '/';
    }();
    return separator;
}

bool IsAbsolutePath(const char* path) { return path != nullptr && path[0] == DirectorySeparator(); }

const char* DirectorySeparatorString() {
    static const char text[2] = {DirectorySeparator(), '\0'};
    return text;
}

std::string LinkTargetPath(const std::string& path) {
    namespace fs = std::filesystem;
    // Followed one link at a time rather than resolved whole: a link whose
    // file is not there yet still names where that file is to be made.
    // The system's own limit on links in a row; more is a loop.
    constexpr int kMostLinksFollowed = 40;
    fs::path current(path);
    for (int i = 0; i < kMostLinksFollowed; ++i) {
        std::error_code ec;
        if (!fs::is_symlink(current, ec)) return current.string();
        const fs::path target = fs::read_symlink(current, ec);
        if (ec) return path;
        // A relative target is relative to the folder that holds the link.
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return path;
}
