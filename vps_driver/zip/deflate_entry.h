// The zip writer's own compressor: one raw deflate stream (RFC 1951, no zlib
// header or trailer) per entry, at the container's one fixed level. The
// driver carries no compression library; this is the whole of it.
//
// Input and output are streamed: the source is read into a 64 KiB window,
// the output leaves through a 16 KiB buffer, so no file is held whole.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vespren {

// Where an entry's bytes come from. Read answers the count read (0 only at
// the end of the source) or -1 when the read failed.
class DeflateSource {
public:
    virtual int64_t Read(uint8_t* buffer, size_t count) = 0;

protected:
    ~DeflateSource() = default;
};

// Where the compressed bytes go. Write answers false when not all of them
// could be written; the compressor then stops.
class DeflateSink {
public:
    virtual bool Write(const uint8_t* bytes, size_t count) = 0;

protected:
    ~DeflateSink() = default;
};

enum class DeflateStatus {
    kDone,
    kReadFailed,
    kWriteFailed,
    kNoMemory,
};

// Compresses the whole source into the sink as one final-terminated stream.
// The compressor's state (about 0.7 MiB) is made on first use and kept for
// the next entry, so that small entries do not pay for making and clearing
// its tables; the stream depends on the entry's bytes alone.
DeflateStatus DeflateEntry(DeflateSource& source, DeflateSink& sink);

}  // namespace vespren
