// The container of a frame's tag-data blob: a big-endian payload length P, a
// version (1), then records of {big-endian n, big-endian tag, n data bytes}
// packed one after another. It is stored with the document, so the layout is
// binding. A blob counts only when its block is exactly P + 8 bytes and its
// records tile P exactly; anything else holds no records.
#pragma once

#include <cstdint>

#include "common/memory_runtime.h"

namespace plenwise {

inline constexpr uint32_t kBlobHeaderBytes = 8;
inline constexpr uint32_t kRecordHeaderBytes = 8;
inline constexpr uint32_t kBlobVersion = 1;

uint32_t ByteSwap32(uint32_t value);

// Where one record's data lies in its blob.
struct RecordSpan {
    uint32_t dataOffset = 0;  // from the start of the block
    uint32_t length = 0;      // n
};

// True when the block is a whole blob (see above).
bool IsValidBlob(const void* blob);
// The first record with the tag; false for an invalid blob or no such record.
bool FindTaggedRecord(const void* blob, uint32_t tag, RecordSpan& span);

// Resizes the block through the memory service; the holder follows the block
// when the service moves it and keeps the old one when memory is short.
void ResizeBlock(MemoryBlock* block, uint32_t size);

// Replaces the first record with the tag (if any) by a new one at the end.
// `*blob` may be null or invalid (then it is discarded) and is replaced by
// the new block. 1 on success; 0 when memory is short, with `*blob` then
// freed or left for the caller to free as it stands.
int PutTaggedRecord(MemoryBlock* blob, uint32_t tag, const void* data, uint32_t length);

}  // namespace plenwise
