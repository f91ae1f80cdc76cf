// Memory blocks, handles and byte utilities over the family's session memory
// service, with the old desktop runtime's result codes and one last memory
// error per plug-in.
#pragma once

#include <cstdint>

using MemoryBlock = void*;
// Points to an 8-byte master block that holds the data block's pointer.
using MemHandle = void**;

inline constexpr int16_t kNoErr = 0;
inline constexpr int16_t kParamErr = -50;
inline constexpr int16_t kMemFullErr = -108;
inline constexpr int16_t kNilHandleErr = -109;

// A handle whose used length grows in 1,024-byte steps.
struct HandleBuffer {
    MemHandle handle = nullptr;  // null while empty
    int32_t used = 0;
};
inline constexpr uint32_t kHandleBufferStep = 1024;

MemoryBlock AllocBlock(uint32_t size);
MemoryBlock AllocBlock2(uint32_t size);
uint32_t BlockSize(const void* block);
void FreeBlock(void* block);

MemHandle AllocHandle(uint32_t size);
void FreeHandle(MemHandle handle);
int32_t HandleSize(MemHandle handle);
void ResizeHandle(MemHandle handle, uint32_t newSize);
int16_t AppendHandle(MemHandle source, MemHandle destination);
// A null `bytes` grows the handle and leaves the new bytes to the caller; a
// negative count is refused with kParamErr.
int16_t AppendBytesToHandle(const void* bytes, MemHandle handle, int32_t count);
// A negative count is refused with kParamErr and `*out` is left as it was.
int16_t HandleFromBytes(const void* bytes, MemHandle* out, int32_t count);
int16_t LastMemError();
void ClearMemError();
int16_t AppendToHandleBuffer(const void* bytes, uint32_t count, HandleBuffer& buffer);

// The old argument orders are kept; both copy overlapping ranges as if
// through a buffer.
// Destination first.
void CopyBytes(void* destination, const void* source, uint32_t count);
// Source first; a count of 0 or less copies nothing.
void CopyMemory(const void* source, void* destination, int32_t count);
void FillBytes(void* buffer, uint8_t value, uint32_t count);
void ZeroBytes(void* buffer, uint32_t count);
bool FindBytes(const void* buffer, int32_t length, const void* pattern, int32_t patternLength);
int16_t CompareBytes(bool exact, const void* a, int32_t lengthA, const void* b, int32_t lengthB);

// Available physical memory in bytes, capped at 2,147,483,647.
int32_t AvailablePhysicalMemory();
// A byte count as the int32 the old readings return: 2,147,483,647 and above
// come back as 2,147,483,647, so a large machine never reads as negative.
int32_t CapByteCount(uint64_t bytes);
// Seconds since 1 January 1970; also stored through `out` when given.
int32_t CurrentTime32(int32_t* out = nullptr);

// Owns a MemoryBlock and frees it on every path.
class BlockOwner {
public:
    BlockOwner() = default;
    explicit BlockOwner(MemoryBlock block) : block_(block) {}
    BlockOwner(const BlockOwner&) = delete;
    BlockOwner& operator=(const BlockOwner&) = delete;
    BlockOwner(BlockOwner&& other) noexcept : block_(other.release()) {}
    BlockOwner& operator=(BlockOwner&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    ~BlockOwner() { reset(); }
    void reset(MemoryBlock block = nullptr) {
        if (block_ != nullptr) FreeBlock(block_);
        block_ = block;
    }
    MemoryBlock release() {
        MemoryBlock b = block_;
        block_ = nullptr;
        return b;
    }
    MemoryBlock get() const { return block_; }
    explicit operator bool() const { return block_ != nullptr; }

private:
    MemoryBlock block_ = nullptr;
};
