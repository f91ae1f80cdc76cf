#include "common/memory_runtime.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "common/session_interfaces.h"
#include "host/host_runtime.h"
#include "host/session.h"
#include "kvn/memory_service.h"
#include "platform/memory_status.h"

static_assert(sizeof(void*) == 8, "a master block is 8 bytes: one data pointer");

namespace {

// One per plug-in: every plug-in library links its own copy of this code.
// Only the host's thread touches it.
int16_t gLastMemError = kNoErr;

// Another plug-in of the family serves the blocks; it is found on the session
// (kept while this plug-in runs, see session_interfaces.h).
KeptInterfaceSlot gMemorySlot;
SessionInterfacePtr<kvn::IKVNMemory> QueryMemory() {
    return SessionInterfacePtr<kvn::IKVNMemory>(kvn::IID_IKVNMEMORY, &gMemorySlot);
}

// memmove, not memcpy: callers pass ranges that may touch, and a zero count
// may come with null pointers.
void MoveBytes(void* destination, const void* source, size_t count) {
    if (count != 0) std::memmove(destination, source, count);
}

// Frees a handle's data and master block without touching the last error.
void ReleaseHandle(kvn::IKVNMemory& memory, MemHandle handle) {
    memory.Free(*handle);
    memory.Free(handle);
}

}  // namespace

MemoryBlock AllocBlock(uint32_t size) {
    gLastMemError = kNoErr;
    auto memory = QueryMemory();
    return memory ? memory->Allocate(size) : nullptr;
}

MemoryBlock AllocBlock2(uint32_t size) {
    auto memory = QueryMemory();
    return memory ? memory->AllocateForPath(size) : nullptr;
}

uint32_t BlockSize(const void* block) {
    gLastMemError = kNoErr;
    auto memory = QueryMemory();
    return memory ? memory->Size(block) : 0;
}

void FreeBlock(void* block) {
    gLastMemError = kNoErr;
    if (block == nullptr) return;
    if (auto memory = QueryMemory()) memory->Free(block);
}

MemHandle AllocHandle(uint32_t size) {
    // Pending until both blocks exist: a failure at either step leaves it set.
    gLastMemError = kMemFullErr;
    auto memory = QueryMemory();
    if (!memory) return nullptr;
    void* data = memory->Allocate(size);
    if (data == nullptr) return nullptr;
    auto* master = static_cast<MemHandle>(memory->Allocate(sizeof(void*)));
    if (master == nullptr) {
        memory->Free(data);
        return nullptr;
    }
    *master = data;
    gLastMemError = kNoErr;
    return master;
}

void FreeHandle(MemHandle handle) {
    gLastMemError = kNoErr;
    if (handle == nullptr) return;
    if (auto memory = QueryMemory()) ReleaseHandle(*memory, handle);
}

int32_t HandleSize(MemHandle handle) {
    gLastMemError = kNoErr;
    if (handle == nullptr || *handle == nullptr) return 0;
    auto memory = QueryMemory();
    return memory ? static_cast<int32_t>(memory->Size(*handle)) : 0;
}

void ResizeHandle(MemHandle handle, uint32_t newSize) {
    gLastMemError = kNoErr;
    if (handle == nullptr || *handle == nullptr) return;
    gLastMemError = kMemFullErr;
    auto memory = QueryMemory();
    if (!memory) return;
    void* fresh = memory->Allocate(newSize);
    if (fresh == nullptr) return;  // the old data stays where holders find it
    void* old = *handle;
    MoveBytes(fresh, old, std::min(memory->Size(old), newSize));
    memory->Free(old);
    *handle = fresh;
    gLastMemError = kNoErr;
}

int16_t AppendHandle(MemHandle source, MemHandle destination) {
    if (source == nullptr || destination == nullptr) return kParamErr;
    const auto sourceSize = static_cast<uint32_t>(HandleSize(source));
    const auto oldSize = static_cast<uint32_t>(HandleSize(destination));
    ResizeHandle(destination, oldSize + sourceSize);
    if (gLastMemError != kNoErr) return gLastMemError;
    if (sourceSize == 0) return kNoErr;
    // A destination without a data block is left alone by the resize.
    if (*destination == nullptr) return kNilHandleErr;
    MoveBytes(static_cast<uint8_t*>(*destination) + oldSize, *source, sourceSize);
    return kNoErr;
}

int16_t AppendBytesToHandle(const void* bytes, MemHandle handle, int32_t count) {
    if (handle == nullptr) return kNilHandleErr;
    if (count < 0) return kParamErr;
    const auto oldSize = static_cast<uint32_t>(HandleSize(handle));
    const auto added = static_cast<uint32_t>(count);
    // The resize frees the old data block: a source inside it is found again
    // by its offset in the new block.
    const auto oldStart = reinterpret_cast<uintptr_t>(*handle);
    const auto source = reinterpret_cast<uintptr_t>(bytes);
    const bool insideHandle = bytes != nullptr && oldStart != 0 && source >= oldStart && source < oldStart + oldSize;
    const uintptr_t sourceOffset = insideHandle ? source - oldStart : 0;
    ResizeHandle(handle, oldSize + added);
    if (gLastMemError != kNoErr) return gLastMemError;
    // Without a source the caller fills the new bytes itself.
    if (bytes == nullptr || added == 0) return kNoErr;
    if (*handle == nullptr) return kNilHandleErr;
    auto* data = static_cast<uint8_t*>(*handle);
    MoveBytes(data + oldSize, insideHandle ? data + sourceOffset : bytes, added);
    return kNoErr;
}

int16_t HandleFromBytes(const void* bytes, MemHandle* out, int32_t count) {
    if (out == nullptr || count < 0) return kParamErr;
    *out = AllocHandle(static_cast<uint32_t>(count));
    if (*out == nullptr) return gLastMemError;
    if (bytes != nullptr) MoveBytes(**out, bytes, static_cast<uint32_t>(HandleSize(*out)));
    return kNoErr;
}

int16_t LastMemError() { return gLastMemError; }

void ClearMemError() { gLastMemError = kNoErr; }

namespace {

// The whole buffer goes when it cannot grow: callers see an empty buffer, not a cut one.
int16_t DropHandleBuffer(HandleBuffer& buffer) {
    if (auto memory = QueryMemory()) ReleaseHandle(*memory, buffer.handle);
    buffer = HandleBuffer{};
    gLastMemError = kMemFullErr;
    return kMemFullErr;
}

}  // namespace

int16_t AppendToHandleBuffer(const void* bytes, uint32_t count, HandleBuffer& buffer) {
    if (buffer.handle == nullptr) {
        buffer.used = 0;
        buffer.handle = AllocHandle(((count / kHandleBufferStep) + 1) * kHandleBufferStep);
        if (buffer.handle == nullptr) return kMemFullErr;
    }
    const auto used = static_cast<uint32_t>(buffer.used);
    // The used length is an int32: a buffer that would pass it cannot grow.
    if (count > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) - used) return DropHandleBuffer(buffer);
    const auto size = static_cast<uint32_t>(HandleSize(buffer.handle));
    if (size < used + count) {
        ResizeHandle(buffer.handle, size + (((used + count - size) / kHandleBufferStep) + 1) * kHandleBufferStep);
        if (gLastMemError != kNoErr) return DropHandleBuffer(buffer);
    }
    gLastMemError = kNoErr;
    if (bytes != nullptr) MoveBytes(static_cast<uint8_t*>(*buffer.handle) + used, bytes, count);
    buffer.used = static_cast<int32_t>(used + count);
    return kNoErr;
}

void CopyBytes(void* destination, const void* source, uint32_t count) { MoveBytes(destination, source, count); }

void CopyMemory(const void* source, void* destination, int32_t count) {
    if (count <= 0) return;
    MoveBytes(destination, source, static_cast<size_t>(count));
}

void FillBytes(void* buffer, uint8_t value, uint32_t count) {
    if (count != 0) std::memset(buffer, value, count);
}

void ZeroBytes(void* buffer, uint32_t count) { FillBytes(buffer, 0, count); }

bool FindBytes(const void* buffer, int32_t length, const void* pattern, int32_t patternLength) {
    if (length < patternLength) return false;
    // Nothing to compare matches at the first position.
    if (buffer == nullptr || pattern == nullptr || patternLength <= 0) return true;
    const auto* at = static_cast<const uint8_t*>(buffer);
    for (; length >= patternLength; ++at, --length) {
        if (std::memcmp(at, pattern, static_cast<size_t>(patternLength)) == 0) return true;
    }
    return false;
}

namespace {

// Only the ASCII capitals fold: the bytes may be any encoding.
uint8_t FoldAsciiCapital(uint8_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + ('a' - 'A')) : c; }

}  // namespace

int16_t CompareBytes(bool exact, const void* a, int32_t lengthA, const void* b, int32_t lengthB) {
    if (a == nullptr || b == nullptr) return 0;
    const auto* pa = static_cast<const uint8_t*>(a);
    const auto* pb = static_cast<const uint8_t*>(b);
    const int32_t leftA = std::max(lengthA, 0);
    const int32_t leftB = std::max(lengthB, 0);
    const int32_t common = std::min(leftA, leftB);
    for (int32_t i = 0; i < common; ++i) {
        const uint8_t ca = exact ? pa[i] : FoldAsciiCapital(pa[i]);
        const uint8_t cb = exact ? pb[i] : FoldAsciiCapital(pb[i]);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    if (leftA > common) return 1;
    if (leftB > common) return -1;
    return 0;
}

int32_t CapByteCount(uint64_t bytes) {
    constexpr auto kMax = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(std::min(bytes, kMax));
}

int32_t AvailablePhysicalMemory() { return CapByteCount(platform::AvailablePhysicalBytes()); }

int32_t CurrentTime32(int32_t* out) {
    // Seconds fit an int32 until 2038, the limit of the old format itself.
    const auto seconds = static_cast<int32_t>(host::HostWallSeconds());
    if (out != nullptr) *out = seconds;
    return seconds;
}
