// The deflate block writer: buffers one block's symbols with their
// frequencies, closes the block in the cheapest of the three forms (stored,
// fixed codes, dynamic codes) and sends the bits through a 16 KiB buffer.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "zip/deflate_entry.h"
#include "zip/deflate_format.h"
#include "zip/huffman_codes.h"

namespace vespren::deflate {

// The symbol buffer's room: a block closes when it is full.
constexpr uint32_t kMaxBlockSymbols = 32767;
constexpr uint32_t kMaxBlockMatches = 32768;
// How often the early-close estimate is made, in symbols.
constexpr uint32_t kEstimateInterval = 4096;
constexpr uint32_t kOutputBufferSize = 16384;
constexpr uint32_t kStoredBlockMax = 65535;  // LEN is 16 bits

class BlockWriter {
public:
    // Starts an entry's stream into the sink.
    void Begin(DeflateSink& sink);

    // Each Tally answers true when the block should close after this symbol;
    // `position` is the window index the compressor has reached, for the
    // early-close estimate.
    bool TallyLiteral(uint8_t literal, uint32_t position) {
        literal_[symbols_] = literal;
        distance_[symbols_] = 0;
        ++symbols_;
        literalFreq_[literal]++;
        return BlockDue(position);
    }
    bool TallyMatch(uint32_t distance, uint32_t length, uint32_t position) {
        literal_[symbols_] = static_cast<uint8_t>(length - kMinMatch);
        distance_[symbols_] = static_cast<uint16_t>(distance);
        ++symbols_;
        ++matches_;
        literalFreq_[257 + kLengthCodeOf[length - kMinMatch]]++;
        distanceFreq_[DistanceCode(distance)]++;
        return BlockDue(position);
    }

    // Closes the block that ends at `end`, an index into `window` (which
    // holds the block's bytes from its start while the block is storable).
    // With `onlyIfStored` the block is written only when it would be stored.
    void FlushBlock(const uint8_t* window, int64_t end, bool last, bool onlyIfStored = false);
    // Pads the last byte and hands every byte left to the sink.
    void Finish();

    // The window slid down by `distance`: the block's start moves with it
    // (below zero once its first bytes are gone and it can no longer be stored).
    void WindowSlid(uint32_t distance) { blockStart_ -= distance; }
    // True while the block holds symbols and its first bytes lie in the
    // window's first half, which the next slide drops.
    bool StorableBeforeSlide() const {
        return blockStart_ < static_cast<int64_t>(kWindowSize) && symbols_ > 0;
    }
    bool WriteFailed() const { return writeFailed_; }

private:
    struct BlockCosts {
        uint64_t dynamicBytes;
        uint64_t fixedBytes;
        int literalCount;     // HLIT + 257
        int distanceCount;    // HDIST + 1
        int lengthCodeCount;  // HCLEN + 4
    };

    bool BlockDue(uint32_t position) const {
        if (symbols_ >= kMaxBlockSymbols || matches_ >= kMaxBlockMatches) return true;
        if (symbols_ % kEstimateInterval != 0) return false;
        return WellCompressed(position);
    }
    bool WellCompressed(uint32_t position) const;
    BlockCosts PlanBlock();
    void WriteStored(const uint8_t* bytes, uint32_t length, bool last);
    template <int N, int D>
    void WriteSymbols(const HuffmanCode<N>& literals, const HuffmanCode<D>& distances);
    void WriteDynamicHeader(const BlockCosts& costs);
    void ResetBlock();

    void PutBits(uint32_t bits, int count) {
        bitBuffer_ |= static_cast<uint64_t>(bits) << bitCount_;
        bitCount_ += count;
        if (bitCount_ >= 32) {
            if (outUsed_ + 4 > kOutputBufferSize) FlushOutput();
            const uint32_t word = static_cast<uint32_t>(bitBuffer_);
            std::memcpy(out_ + outUsed_, &word, 4);  // little-endian: the first bit sent is bit 0
            outUsed_ += 4;
            bitBuffer_ >>= 32;
            bitCount_ -= 32;
        }
    }
    void AlignToByte();
    void FlushOutput();

    DeflateSink* sink_ = nullptr;
    bool writeFailed_ = false;
    int64_t blockStart_ = 0;  // a window index; negative once the block's first bytes slid out

    // The block's symbols: a literal, or a match's length - 3 with its
    // distance. Written before they are read, like the output buffer, so
    // neither is cleared between entries.
    uint8_t literal_[kMaxBlockSymbols];
    uint16_t distance_[kMaxBlockSymbols];
    uint32_t symbols_ = 0;
    uint32_t matches_ = 0;
    std::array<uint32_t, kLiteralCodes> literalFreq_{};
    std::array<uint32_t, kDistanceCodes> distanceFreq_{};
    HuffmanCode<kLiteralCodes> dynLiterals_;
    HuffmanCode<kDistanceCodes> dynDistances_;
    HuffmanCode<kLengthCodes> lengthCode_;
    // The run-length coded lengths of the dynamic header: code, extra bits.
    uint8_t lengthRuns_[kLiteralCodes + kDistanceCodes] = {};
    uint8_t lengthRunExtra_[kLiteralCodes + kDistanceCodes] = {};
    int lengthRunCount_ = 0;

    uint64_t bitBuffer_ = 0;
    int bitCount_ = 0;
    uint8_t out_[kOutputBufferSize];
    uint32_t outUsed_ = 0;
};

}  // namespace vespren::deflate
