// The blob of a persistent object: a copy it owns, stored as an int32 size
// (-1: none) followed by that many bytes.
#pragma once

#include <cstdint>

#include "common/memory_runtime.h"
#include "host/pm_stream.h"

class StoredBlob {
public:
    StoredBlob() = default;
    StoredBlob(const StoredBlob&) = delete;
    StoredBlob& operator=(const StoredBlob&) = delete;
    ~StoredBlob() { Clear(); }

    void Clear();
    // Keeps a copy of the block (null clears). A copy that cannot be made
    // leaves no blob: a size without bytes would be stored as bytes that do
    // not exist.
    void Assign(MemoryBlock block);
    // A new block with a copy (the caller frees it), or null.
    MemoryBlock Copy() const;
    // Writes the size and bytes, or reads them back; a stored size that is
    // negative (other than -1) or larger than the stream holds gives no blob.
    void ReadWrite(host::IPMStream* stream);

    int32_t Size() const { return size_; }

private:
    int32_t size_ = -1;
    MemoryBlock bytes_ = nullptr;
};
