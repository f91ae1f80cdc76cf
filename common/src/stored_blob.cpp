/*
 * StoredBlob keeps its own copy of a memory block and streams it as a 32-bit size followed by the
 * bytes; size_ is -1 whenever bytes_ is null.
 */
#include "common/stored_blob.h"

#include "common/stream_blob.h"

void StoredBlob::Clear() {
    FreeBlock(bytes_);
    bytes_ = nullptr;
    size_ = -1;
}

void StoredBlob::Assign(MemoryBlock block) {
    Clear();
    if (block == nullptr) return;
    const uint32_t size = BlockSize(block);
    bytes_ = AllocBlock(size);
    if (bytes_ == nullptr) return;
    CopyBytes(bytes_, block, size);
    size_ = static_cast<int32_t>(size);
}

MemoryBlock StoredBlob::Copy() const {
    if (bytes_ == nullptr) return nullptr;
    MemoryBlock copy = AllocBlock(static_cast<uint32_t>(size_));
    if (copy != nullptr) CopyBytes(copy, bytes_, static_cast<uint32_t>(size_));
    return copy;
}

void StoredBlob::ReadWrite(host::IPMStream* stream) {
    if (stream->IsWriting()) {
        // A missing block is written as -1, which reading takes as empty.
        int32_t size = bytes_ != nullptr ? size_ : -1;
        stream->XferInt32(size);
        if (size > 0) stream->XferByte(static_cast<uint8_t*>(bytes_), size);
        return;
    }
    int32_t size = -1;
    stream->XferInt32(size);
    Clear();
    // A failed stream or a -1 size leaves the blob cleared.
    if (!stream->IsGood() || size == -1) return;
    bytes_ = ReadStreamBlob(stream, size);
    if (bytes_ != nullptr) size_ = size;
}
