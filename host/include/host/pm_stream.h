// Byte streams used for persistence and file I/O.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/pm_unknown.h"

namespace host {

// A stream is either reading or writing; Xfer operations move values in the
// stream's direction, so one read/write operation serves both.
class IPMStream : public IPMUnknown {
public:
    virtual bool IsReading() const = 0;
    virtual bool IsWriting() const = 0;
    // Transfers an int32 in little-endian byte order.
    virtual void XferInt32(int32_t& value) = 0;
    // Transfers up to `count` bytes; returns the number moved.
    virtual int32_t XferByte(uint8_t* buffer, int32_t count) = 0;
    // Transfers an int16 in little-endian byte order.
    virtual void XferInt16(int16_t& value) {
        uint8_t bytes[2] = {static_cast<uint8_t>(static_cast<uint16_t>(value)),
                            static_cast<uint8_t>(static_cast<uint16_t>(value) >> 8)};
        if (XferByte(bytes, 2) == 2 && IsReading()) value = static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
    }
    // Bytes still to be read; -1 for a writing stream.
    virtual int64_t BytesRemaining() const = 0;
    // False once a transfer came up short or the file could not be opened.
    virtual bool IsGood() const = 0;
    virtual void Close() = 0;
    // Moves the position `offset` bytes from the start or the end; the
    // position reached, or -1 when the stream cannot be positioned.
    enum class SeekFrom { kStart, kEnd };
    virtual int64_t Seek(int64_t /*offset*/, SeekFrom /*from*/) { return -1; }
};

// A stream is a small counted object of its own, not a boss.
class CountedStream : public IPMStream {
public:
    IPMUnknown* QueryInterface(PMIID) const override { return nullptr; }
    int32_t AddRef() const override { return ++refs_; }
    int32_t Release() const override;

private:
    mutable int32_t refs_ = 1;
};

// Memory stream: reads from a copy of `data`, or writes into its own buffer.
class MemoryStream final : public CountedStream {
public:
    static MemoryStream* CreateReading(std::vector<uint8_t> data);
    // Reads `bytes` where they are, without a copy: for stored data that
    // outlives the stream (a plug-in object restored from its record, several
    // per merged record); the caller keeps `bytes` alive and unchanged.
    static MemoryStream* CreateReadingInPlace(std::span<const uint8_t> bytes);
    static MemoryStream* CreateWriting();

    bool IsReading() const override { return reading_; }
    bool IsWriting() const override { return !reading_; }
    void XferInt32(int32_t& value) override;
    int32_t XferByte(uint8_t* buffer, int32_t count) override;
    int64_t BytesRemaining() const override;
    bool IsGood() const override { return good_; }
    void Close() override {}

    const std::vector<uint8_t>& Data() const { return data_; }
    // What was written, handed over; the stream is empty afterwards.
    std::vector<uint8_t> TakeData() { return std::move(data_); }

private:
    explicit MemoryStream(bool reading) : reading_(reading) {}
    bool reading_;
    bool good_ = true;
    size_t pos_ = 0;
    std::vector<uint8_t> data_;
    std::span<const uint8_t> in_;  // what a reading stream reads: data_ or the caller's bytes
};

}  // namespace host
