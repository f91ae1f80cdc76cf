/*
 * Reads a sized byte block from a stream, or skips past the bytes it cannot take, using a
 * 4096-byte stack buffer for skipping.
 */
#include "common/stream_blob.h"

#include <algorithm>

void SkipStreamBytes(host::IPMStream* stream, int64_t count) {
    uint8_t scratch[4096];
    while (count > 0) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(count, sizeof scratch));
        if (stream->XferByte(scratch, n) != n) return;
        count -= n;
    }
}

MemoryBlock ReadStreamBlob(host::IPMStream* stream, int32_t size) {
    const int64_t remaining = stream->BytesRemaining();
    // A negative size, or one beyond a known remainder, skips to the end and yields null; an
    // unknown, negative remainder skips nothing.
    if (size < 0 || (remaining >= 0 && size > remaining)) {
        SkipStreamBytes(stream, remaining);
        return nullptr;
    }
    MemoryBlock blob = AllocBlock(static_cast<uint32_t>(size));
    if (blob == nullptr) {
        SkipStreamBytes(stream, size);
        return nullptr;
    }
    if (stream->XferByte(static_cast<uint8_t*>(blob), size) != size) {
        FreeBlock(blob);
        return nullptr;
    }
    return blob;
}
