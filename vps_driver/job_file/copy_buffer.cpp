/*
 * Sizes the copy buffer from a replaceable memory reading: at most three quarters of available
 * memory, halved on each failed allocation, and freed again when memory read afterwards falls
 * below the minimum.
 */
#include "job_file/copy_buffer.h"

namespace vespren {
namespace {

MemoryReading gReading = nullptr;

}  // namespace

void SetCopyBufferMemoryReading(MemoryReading reading) { gReading = reading; }

int32_t CopyBufferMemoryReading() { return gReading != nullptr ? gReading() : AvailablePhysicalMemory(); }

MemoryBlock AllocCopyBuffer(int32_t* size, int64_t request) {
    if (size != nullptr) *size = 0;
    int32_t available = CopyBufferMemoryReading();
    // 1,000,000 available gives 750,000 usable, so a 2,000,000-byte request gets 750,000.
    const int32_t usable = available - available / 4;
    int64_t wanted = request;
    if (usable < request) {
        if (usable < kCopyBufferMinimum) return nullptr;
        wanted = usable;
    }
    // The quarter left to the machine must itself reach the minimum, whatever the request.
    if (available / 4 < kCopyBufferMinimum) return nullptr;
    // `wanted` is at most `usable` here, so it fits the block size.
    auto blockSize = static_cast<int32_t>(wanted);
    MemoryBlock block = AllocBlock(static_cast<uint32_t>(blockSize));
    while (block == nullptr) {
        // From 750,000: 375,000, then 187,500, then 93,750 fails.
        blockSize /= 2;
        if (blockSize < kCopyBufferMinimum) return nullptr;
        block = AllocBlock(static_cast<uint32_t>(blockSize));
    }
    // What the block took may have left the machine too little.
    available = CopyBufferMemoryReading();
    // A low reading is taken once more before the block is given up.
    if (available < kCopyBufferMinimum) available = CopyBufferMemoryReading();
    if ((blockSize < request && blockSize < kCopyBufferMinimum) || available < kCopyBufferMinimum) {
        FreeBlock(block);
        return nullptr;
    }
    if (size != nullptr) *size = blockSize;
    return block;
}

}  // namespace vespren
