// The one buffer through which a font or element file goes into the job
// file: as large as the file when memory allows, never more than three
// quarters of the available physical memory.
#pragma once

#include <cstdint>

#include "common/memory_runtime.h"

namespace vespren {

// A copy buffer below this size is not worth having: the copy fails instead.
inline constexpr int32_t kCopyBufferMinimum = 100'000;

// A block for a copy of `request` bytes, or null. `size` receives the
// block's size (0 without one). The block may be smaller than the request;
// the copy then goes in pieces.
MemoryBlock AllocCopyBuffer(int32_t* size, int64_t request);

// The reading of available physical memory that AllocCopyBuffer and the
// memory alert use. Null restores the runtime's own reading; tests set a low
// one to make copies go in pieces or fail.
using MemoryReading = int32_t (*)();
void SetCopyBufferMemoryReading(MemoryReading reading);
int32_t CopyBufferMemoryReading();

}  // namespace vespren
