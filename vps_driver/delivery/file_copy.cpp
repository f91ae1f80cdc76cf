#include "delivery/file_copy.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "common/file_layer.h"
#include "common/memory_runtime.h"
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

}  // namespace

bool IsSameFile(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    std::error_code error;
    const bool same = std::filesystem::equivalent(std::filesystem::path(a), std::filesystem::path(b), error);
    return !error && same;
}

int16_t CopyFileTo(const char* source, const char* target, bool* samePath, void* buffer, int32_t size) {
    return CopyOrAppendFile(source, target, samePath, false, buffer, size);
}

int16_t CopyOrAppendFile(const char* source, const char* target, bool* samePath, bool append, void* buffer,
                         int32_t size) {
    if (samePath != nullptr) *samePath = false;
    // The same file under two spellings would be truncated by its own copy;
    // equal paths of a file that is not there are the same too.
    const bool equalPaths = source != nullptr && target != nullptr && std::strcmp(source, target) == 0;
    if (equalPaths || IsSameFile(source, target)) {
        if (samePath != nullptr) *samePath = true;
        return kSameFileResult;
    }
    if (!append) {
        int16_t osError = 0;
        FileResultCode result = FileCreate(target, 0, 0, &osError, kFileOk);
        if (result == kFileCreateFailed && osError == EEXIST) {
            FileDelete(target, nullptr);
            result = FileCreate(target, 0, 0, &osError, kFileOk);
        }
        if (result != kFileOk) return result;
    }
    int16_t code = 0;
    if (CopyFileBytes(source, target, &code, append, buffer, size)) return 0;
    // The target made above holds nothing of the source; it does not stay.
    if (!append) FileDelete(target, nullptr);
    return code;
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
