// The zip writer's deflate, entry after entry through the one kept
// compressor, each stream inflated again by zlib: every entry must come back
// byte for byte, end exactly where its stream ends, and a failing source or
// sink must be reported, never passed off as a finished entry.
//
// The input is a script of entries. Per entry, six bytes say how it is made:
//   0: the piece's length, in steps of 64 bytes from the rest of the input
//   1: how many times the piece repeats (so entries reach past the window
//      and its slides), 2: how many bytes of each repeat are changed (the
//      way one record's element differs from the last), 3: the source's read
//      size, 4: what fails (nothing, the source or the sink) and 5: after how
//      many KiB.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "zip/deflate_entry.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t kMaxEntryBytes = 1u << 20;  // a few slides of the 64 KiB window
constexpr size_t kMaxEntries = 8;

class ScriptedSource final : public vespren::DeflateSource {
public:
    ScriptedSource(const Bytes& bytes, size_t readSize, size_t failAt)
        : bytes_(bytes), readSize_(readSize), failAt_(failAt) {}
    int64_t Read(uint8_t* buffer, size_t count) override {
        if (done_ >= failAt_) return -1;
        const size_t n = std::min({count, readSize_, bytes_.size() - done_});
        if (n != 0) std::memcpy(buffer, bytes_.data() + done_, n);  // an empty entry has no bytes to point at
        done_ += n;
        return static_cast<int64_t>(n);
    }

private:
    const Bytes& bytes_;
    size_t readSize_;
    size_t failAt_;
    size_t done_ = 0;
};

class ScriptedSink final : public vespren::DeflateSink {
public:
    explicit ScriptedSink(size_t failAt) : failAt_(failAt) {}
    bool Write(const uint8_t* bytes, size_t count) override {
        if (out.size() + count > failAt_) return false;
        out.insert(out.end(), bytes, bytes + count);
        return true;
    }
    Bytes out;

private:
    size_t failAt_;
};

// Inflates a raw deflate stream; answers false unless it ends exactly at the
// stream's last byte.
bool Inflate(const Bytes& stream, Bytes& out) {
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK) return false;
    z.next_in = const_cast<Bytes::value_type*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int status = Z_OK;
    uint8_t buffer[65536];
    while (status == Z_OK) {
        z.next_out = buffer;
        z.avail_out = sizeof buffer;
        status = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - z.avail_out));
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;  // the stream ended without its final block
    }
    const bool whole = status == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < size ? data[at++] : 0; };
    for (size_t entry = 0; entry < kMaxEntries && at < size; ++entry) {
        const size_t pieceSteps = next();
        const size_t repeats = 1 + next();
        const size_t changed = next() % 8;
        const size_t readSize = 1 + next() * size_t{257};
        const uint8_t failure = next();
        const size_t failAt = next() * size_t{1024};
        const size_t pieceLength = std::min(size - std::min(size, at), pieceSteps * 64);
        const Bytes piece(data + at, data + at + pieceLength);
        at += pieceLength;

        Bytes entryBytes;
        for (size_t r = 0; r < repeats && entryBytes.size() + piece.size() <= kMaxEntryBytes; ++r) {
            const size_t start = entryBytes.size();
            entryBytes.insert(entryBytes.end(), piece.begin(), piece.end());
            for (size_t c = 0; c < changed && !piece.empty(); ++c)
                entryBytes[start + (r * 131 + c * 17) % piece.size()] ^= static_cast<uint8_t>(r + c + 1);
            if (piece.empty()) break;
        }

        const bool sourceFails = failure % 3 == 1 && failAt < entryBytes.size();
        const bool sinkMayFail = failure % 3 == 2;
        ScriptedSource source(entryBytes, readSize, sourceFails ? failAt : SIZE_MAX);
        ScriptedSink sink(sinkMayFail ? failAt : SIZE_MAX);
        const vespren::DeflateStatus status = vespren::DeflateEntry(source, sink);
        if (sourceFails) {
            FUZZ_CHECK(status == vespren::DeflateStatus::kReadFailed, "a failed read was not reported");
            continue;
        }
        if (status == vespren::DeflateStatus::kWriteFailed) {
            FUZZ_CHECK(sinkMayFail, "a write failed with a sink that takes everything");
            continue;
        }
        FUZZ_CHECK(status == vespren::DeflateStatus::kDone, "the entry was not finished");
        Bytes back;
        FUZZ_CHECK(Inflate(sink.out, back), "the stream does not inflate to its end");
        FUZZ_CHECK(back == entryBytes, "the entry came back changed: " + std::to_string(entryBytes.size()) +
                                           " bytes in, " + std::to_string(back.size()) + " out");
    }
    return 0;
}
