/*
 * In-memory IPMStream that either reads a span of bytes or appends to its own vector, and deletes
 * itself when its reference count reaches zero. Integers travel as four little-endian bytes
 * through XferByte, so a short read leaves the value untouched and the stream not good.
 */
#include "host/pm_stream.h"

#include <algorithm>
#include <cstring>

namespace host {

int32_t CountedStream::Release() const {
    const int32_t left = --refs_;
    // The object is gone once this reaches zero, so the count is returned from the local, not the
    // member.
    if (left == 0) delete this;
    return left;
}

MemoryStream* MemoryStream::CreateReading(std::vector<uint8_t> data) {
    auto* stream = new MemoryStream(true);
    stream->data_ = std::move(data);
    // in_ views the owned copy, so the bytes live exactly as long as the stream.
    stream->in_ = stream->data_;
    return stream;
}

MemoryStream* MemoryStream::CreateReadingInPlace(std::span<const uint8_t> bytes) {
    auto* stream = new MemoryStream(true);
    // Nothing is copied: the caller's bytes must outlive the stream.
    stream->in_ = bytes;
    return stream;
}

MemoryStream* MemoryStream::CreateWriting() { return new MemoryStream(false); }

void MemoryStream::XferInt32(int32_t& value) {
    uint8_t bytes[4];
    if (reading_) {
        if (XferByte(bytes, 4) != 4) return;
        // Byte 0 is the lowest: 01 00 00 00 reads as 1.
        value = static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
                                     (static_cast<uint32_t>(bytes[2]) << 16) |
                                     (static_cast<uint32_t>(bytes[3]) << 24));
        return;
    }
    const auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(v >> (8 * i));
    XferByte(bytes, 4);
}

int32_t MemoryStream::XferByte(uint8_t* buffer, int32_t count) {
    if (count <= 0) return 0;
    if (!reading_) {
        data_.insert(data_.end(), buffer, buffer + count);
        return count;
    }
    // pos_ never passes in_.size(), since it only grows by n, so this cannot wrap.
    const size_t available = in_.size() - pos_;
    const size_t n = std::min(static_cast<size_t>(count), available);
    if (n != 0) std::memcpy(buffer, in_.data() + pos_, n);
    pos_ += n;
    if (n < static_cast<size_t>(count)) good_ = false;
    return static_cast<int32_t>(n);
}

int64_t MemoryStream::BytesRemaining() const {
    return reading_ ? static_cast<int64_t>(in_.size() - pos_) : -1;
}

}  // namespace host
