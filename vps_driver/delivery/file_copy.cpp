#include "delivery/file_copy.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/file_layer.h"
#include "common/memory_runtime.h"
#include "common/replacing_file.h"
#include "work_files/job_files.h"

namespace vespren {
namespace {

// What CopyFileBytes must do to the target when the copy fails: a new target
// goes, an appended one is cut back to what it held before.
struct TargetUndo {
    bool append = false;
    int32_t oldLength = -1;  // known once the appended target was measured

    void Apply(const char* target) const {
        if (!append) {
            FileDelete(target, nullptr);
            return;
        }
        if (oldLength < 0) return;  // nothing was written yet
        std::error_code error;
        std::filesystem::resize_file(std::filesystem::path(target), static_cast<std::uintmax_t>(oldLength), error);
    }
};

// The copy as a whole file: the bytes go into a hidden temporary beside the
// target, written through the descriptor that created it, and take the
// target's name only once all of them are there. A copy that fails (a full
// disk) or is killed half-way never leaves a part under the target's name
// for a hot folder or RIP that watches it, and never removes what an earlier
// delivery put there; a link planted at the target is replaced, never
// written through.
int16_t CopyWhole(const char* source, const char* target, void* buffer, int32_t size, int* osError) {
    const auto failed = [&](int16_t code, int error) {
        if (osError != nullptr) *osError = error;
        return code;
    };
    FileDescriptor in;
    int16_t readError = 0;
    if (FileOpen(source, kOpenReadOnly, in.Out(), &readError, kFileOk) != kFileOk)
        return failed(kFileOpenFailed, readError);
    if (target == nullptr) return failed(kFileCreateFailed, ENOENT);
    ReplacingFile copy(target, LinkAtPath::kReplaceLink);
    if (!copy.Good()) return failed(kFileCreateFailed, copy.ErrorNumber());
    BlockOwner allocated;
    if (buffer == nullptr || size <= 0) {
        allocated.reset(AllocLargeBuffer(&size));
        buffer = allocated.get();
        if (buffer == nullptr) return failed(-1, ENOMEM);
    }
    for (;;) {
        int32_t count = size;
        int16_t osRead = 0;
        if (FileRead(in.get(), buffer, &count, &osRead, kFileOk) != kFileOk) return failed(kFileReadFailed, osRead);
        if (count > 0) {
            int16_t osWrite = 0;
            // Through the file layer, so its pieces and its checks are the job file's.
            if (FileWrite(static_cast<int16_t>(copy.Descriptor()), buffer, &count, &osWrite, kFileOk) != kFileOk) {
                errno = osWrite != 0 ? osWrite : EIO;
                copy.Fail("write");
                return failed(kFileWriteFailed, copy.ErrorNumber());
            }
        }
        if (osRead == kOsErrorEndOfFile) break;
    }
    if (!copy.Commit()) return failed(kFileWriteFailed, copy.ErrorNumber());
    return 0;
}

}  // namespace

bool IsSameFile(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    std::error_code error;
    const bool same = std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), error);
    return !error && same;
}

int16_t CopyFileTo(const char* source, const char* target, bool* samePath, void* buffer, int32_t size, int* osError) {
    return CopyOrAppendFile(source, target, samePath, false, buffer, size, osError);
}

int16_t CopyOrAppendFile(const char* source, const char* target, bool* samePath, bool append, void* buffer,
                         int32_t size, int* osError) {
    if (samePath != nullptr) *samePath = false;
    if (osError != nullptr) *osError = 0;
    // The same file under two spellings would be truncated by its own copy;
    // equal paths of a file that is not there are the same too.
    const bool equalPaths = source != nullptr && target != nullptr && std::strcmp(source, target) == 0;
    if (equalPaths || IsSameFile(source, target)) {
        if (samePath != nullptr) *samePath = true;
        return kSameFileResult;
    }
    int16_t code = 0;
    if (append) {
        if (CopyFileBytes(source, target, &code, append, buffer, size)) return 0;
        if (osError != nullptr) *osError = errno;
        return code;
    }
    return CopyWhole(source, target, buffer, size, osError);
}

bool CopyFileBytes(const char* source, const char* target, int16_t* code, bool append, void* buffer,
                   int32_t size) {
    int16_t result = kFileOk;
    FileDescriptor in;
    result = FileOpen(source, kOpenReadOnly, in.Out(), nullptr, result);
    if (result != kFileOk) {
        if (code != nullptr) *code = result;
        return false;
    }
    TargetUndo undo{append, -1};
    {
        FileDescriptor out;
        result = FileOpen(target, kOpenWriteOnly, out.Out(), nullptr, result);
        if (result != kFileOk) {
            if (code != nullptr) *code = result;
            return false;
        }
        if (append) {
            int32_t length = 0;
            result = FileGetSize(out.get(), &length, nullptr, result);
            if (result == kFileOk) undo.oldLength = length;
            result = FileSetPosition(out.get(), kSeekFromEnd, 0, nullptr, result);
        }

        BlockOwner allocated;
        if (result == kFileOk && (buffer == nullptr || size <= 0)) {
            allocated.reset(AllocLargeBuffer(&size));
            buffer = allocated.get();
            if (buffer == nullptr) result = -1;
        }
        while (result == kFileOk) {
            int32_t count = size;
            int16_t osError = 0;
            result = FileRead(in.get(), buffer, &count, &osError, kFileOk);
            if (result != kFileOk) break;
            if (count > 0) result = FileWrite(out.get(), buffer, &count, nullptr, kFileOk);
            if (osError == kOsErrorEndOfFile) break;
        }
    }  // the target is closed before it is cut back or deleted
    if (code != nullptr) *code = result;
    if (result == kFileOk) return true;
    undo.Apply(target);
    return false;
}

}  // namespace vespren
