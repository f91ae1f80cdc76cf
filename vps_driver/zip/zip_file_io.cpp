#include "zip/zip_file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/outside_input.h"
#include "common/replacing_file.h"

namespace vespren {
namespace {

constexpr ZipFileCalls kSystemCalls = {::read, ::write, ::pwrite};
ZipFileCalls gCalls = kSystemCalls;

}  // namespace

void SetZipFileCalls(const ZipFileCalls* calls) { gCalls = calls != nullptr ? *calls : kSystemCalls; }

int ZipFileHandle::Close() {
    if (descriptor_ < 0) return 0;
    const int result = ::close(descriptor_);
    descriptor_ = -1;
    return result;
}

ZipContainerFile::ZipContainerFile() = default;
ZipContainerFile::~ZipContainerFile() = default;

bool ZipContainerFile::Create(const char* path) {
    file_.reset();
    if (path == nullptr) return false;
    // The container's name belongs to the job: a link found there is an
    // older entry to be replaced, and what it names stays untouched.
    file_ = std::make_unique<ReplacingFile>(path, LinkAtPath::kReplaceLink);
    if (file_->Good()) return true;
    file_.reset();
    return false;
}

int ZipContainerFile::get() const { return file_ ? file_->Descriptor() : -1; }

bool ZipContainerFile::Commit() {
    if (!file_) return false;
    const bool committed = file_->Commit();
    file_.reset();
    return committed;
}

int OpenSourceFile(const char* path) {
    // Sources come from outside the job (fonts, pictures' element files): a
    // pipe among them would hold the job for ever.
    return InputFile(path).Release();
}

namespace {

// Repeats `call` (a write or read of up to n bytes at an offset) until all
// `count` bytes moved; false when one call moved nothing or failed.
template <class Call>
bool MoveAll(Call call, size_t count, uint64_t offset) {
    size_t done = 0;
    while (done < count) {
        const ssize_t n = call(done, count - done, offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool WriteAll(int descriptor, const void* bytes, size_t count) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    return MoveAll([&](size_t at, size_t n, uint64_t) { return gCalls.write(descriptor, p + at, n); }, count, 0);
}

bool WriteAllAt(int descriptor, const void* bytes, size_t count, uint64_t offset) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    return MoveAll(
        [&](size_t at, size_t n, uint64_t where) { return gCalls.pwrite(descriptor, p + at, n, static_cast<off_t>(where)); },
        count, offset);
}

bool CutBack(int descriptor, uint64_t length) {
    if (::ftruncate(descriptor, static_cast<off_t>(length)) != 0) return false;
    return ::lseek(descriptor, static_cast<off_t>(length), SEEK_SET) == static_cast<off_t>(length);
}

int64_t ReadSome(int descriptor, void* buffer, size_t count) {
    for (;;) {
        const ssize_t n = gCalls.read(descriptor, buffer, count);
        if (n < 0 && errno == EINTR) continue;
        return n < 0 ? -1 : static_cast<int64_t>(n);
    }
}

bool ReadAt(int descriptor, void* buffer, size_t count, uint64_t offset) {
    auto* p = static_cast<uint8_t*>(buffer);
    return MoveAll([&](size_t at, size_t n, uint64_t where) { return ::pread(descriptor, p + at, n, static_cast<off_t>(where)); },
                   count, offset);
}

bool StatSourceFile(int descriptor, SourceFileStat* stat) {
    struct statx info {};
    if (::statx(descriptor, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return false;
    stat->regular = S_ISREG(info.stx_mode);
    stat->ownerMayWrite = (info.stx_mode & S_IWUSR) != 0;
    stat->size = info.stx_size;
    stat->modified = static_cast<time_t>(info.stx_mtime.tv_sec);
    stat->accessed = static_cast<time_t>(info.stx_atime.tv_sec);
    stat->created = (info.stx_mask & STATX_BTIME) != 0 ? static_cast<time_t>(info.stx_btime.tv_sec) : stat->modified;
    return true;
}

}  // namespace vespren
