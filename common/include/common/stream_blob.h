// Blobs in persistent data: reading a stored blob without trusting its size.
#pragma once

#include <cstdint>

#include "common/memory_runtime.h"
#include "host/pm_stream.h"

// Reads and drops up to `count` bytes (a blob that cannot be kept).
void SkipStreamBytes(host::IPMStream* stream, int64_t count);

// A new block holding the next `size` bytes of the stream, or null when the
// size is negative or larger than the stream holds, the block cannot be
// allocated, or the bytes are not all there. Whatever cannot be kept is
// taken out of the stream's way.
MemoryBlock ReadStreamBlob(host::IPMStream* stream, int32_t size);
