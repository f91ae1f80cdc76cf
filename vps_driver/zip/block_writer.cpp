/*
 * Writes deflate blocks (RFC 1951) from the symbols gathered for the current block: literals and
 * matches in literal_ and distance_, with their frequencies. FlushBlock plans the block with
 * PlanBlock, then writes it stored, with fixed codes or with dynamic codes, whichever takes the
 * fewest bytes. WellCompressed helps the caller choose when to close a block. Bits go low first
 * through bitBuffer_ into out_, which is handed to the sink when full. Begin starts a stream and
 * Finish must end it; after a failed sink write, further output is dropped.
 */
#include "zip/block_writer.h"

#include <algorithm>

namespace vespren::deflate {

// Every field is reset, so one writer can serve successive streams. Only a pointer to the sink is
// kept, so the sink must outlive the writing.
void BlockWriter::Begin(DeflateSink& sink) {
    sink_ = &sink;
    writeFailed_ = false;
    blockStart_ = 0;
    ResetBlock();
    lengthRunCount_ = 0;
    bitBuffer_ = 0;
    bitCount_ = 0;
    outUsed_ = 0;
}

void BlockWriter::FlushOutput() {
    if (outUsed_ == 0) return;
    // After a failed write the buffer is still emptied, so writing goes on and its output is
    // dropped.
    if (!writeFailed_ && !sink_->Write(out_, outUsed_)) writeFailed_ = true;
    outUsed_ = 0;
}

// Writes whole bytes from the bit buffer, padding the last one with zero bits; for example, 3
// pending bits give one byte and a count of 0.
void BlockWriter::AlignToByte() {
    while (bitCount_ > 0) {
        if (outUsed_ == kOutputBufferSize) FlushOutput();
        out_[outUsed_++] = static_cast<uint8_t>(bitBuffer_);
        bitBuffer_ >>= 8;
        bitCount_ = bitCount_ > 8 ? bitCount_ - 8 : 0;
    }
    bitBuffer_ = 0;
}

// Needed after the last block: the final partial byte and the buffered bytes reach the sink only
// here.
void BlockWriter::Finish() {
    AlignToByte();
    FlushOutput();
}

bool BlockWriter::WellCompressed(uint32_t position) const {
    // An upper bound of the block's size: 8 bits per symbol, 5 plus the extra
    // bits per distance. A block already well compressed, with few matches, is
    // better closed so that the next part of the input gets its own codes.
    uint64_t outBits = static_cast<uint64_t>(symbols_) * 8;
    for (int code = 0; code < kDistanceCodes; ++code)
        outBits += static_cast<uint64_t>(distanceFreq_[code]) * (5 + kDistanceExtra[code]);
    const uint64_t outBytes = outBits >> 3;
    const uint64_t inBytes = static_cast<uint64_t>(static_cast<int64_t>(position) - blockStart_);
    // Example: 1,000 symbols with 100 matches, each with a distance that has no extra bits, bound
    // 8,500 bits (1,062 bytes). Over 4,000 input bytes the result is true, since 100 < 500 and
    // 1,062 < 2,000.
    return matches_ < symbols_ / 2 && outBytes < inBytes / 2;
}

void BlockWriter::ResetBlock() {
    symbols_ = 0;
    matches_ = 0;
    literalFreq_.fill(0);
    distanceFreq_.fill(0);
}

BlockWriter::BlockCosts BlockWriter::PlanBlock() {
    // The end-of-block symbol needs a code even when the block has no other use for it.
    literalFreq_[kEndOfBlock] = 1;
    BuildLengths(literalFreq_.data(), kLiteralCodes, kMaxCodeBits, dynLiterals_.lengths.data());
    BuildLengths(distanceFreq_.data(), kDistanceCodes, kMaxCodeBits, dynDistances_.lengths.data());
    AssignCodes(dynLiterals_, kLiteralCodes);
    AssignCodes(dynDistances_, kDistanceCodes);

    BlockCosts costs{};
    costs.literalCount = kLiteralCodes;
    while (costs.literalCount > 257 && dynLiterals_.lengths[costs.literalCount - 1] == 0) --costs.literalCount;
    costs.distanceCount = kDistanceCodes;
    while (costs.distanceCount > 1 && dynDistances_.lengths[costs.distanceCount - 1] == 0) --costs.distanceCount;

    // Run-length code the two length lists as one sequence (RFC 1951, 3.2.7).
    uint8_t all[kLiteralCodes + kDistanceCodes];
    const int total = costs.literalCount + costs.distanceCount;
    std::memcpy(all, dynLiterals_.lengths.data(), costs.literalCount);
    std::memcpy(all + costs.literalCount, dynDistances_.lengths.data(), costs.distanceCount);
    std::array<uint32_t, kLengthCodes> lengthFreq{};
    lengthRunCount_ = 0;
    auto addRun = [&](uint8_t code, uint8_t extra) {
        lengthRuns_[lengthRunCount_] = code;
        lengthRunExtra_[lengthRunCount_] = extra;
        ++lengthRunCount_;
        lengthFreq[code]++;
    };
    // Examples: 20 zero lengths become code 18 with extra 9. 150 zeros become 18 with 127, then 18
    // with 1. Seven lengths of 8 become one 8, then 16 with extra 3 for the six repeats. Two equal
    // lengths are sent plainly.
    for (int i = 0; i < total;) {
        const uint8_t len = all[i];
        int run = 1;
        while (i + run < total && all[i + run] == len) ++run;
        i += run;
        if (len == 0) {
            while (run >= 11) {
                const int n = std::min(run, 138);
                addRun(18, static_cast<uint8_t>(n - 11));
                run -= n;
            }
            if (run >= 3) {
                addRun(17, static_cast<uint8_t>(run - 3));
                run = 0;
            }
        } else {
            addRun(len, 0);
            --run;
            while (run >= 3) {
                const int n = std::min(run, 6);
                addRun(16, static_cast<uint8_t>(n - 3));
                run -= n;
            }
        }
        while (run-- > 0) addRun(len, 0);
    }
    BuildLengths(lengthFreq.data(), kLengthCodes, kMaxLengthCodeBits, lengthCode_.lengths.data());
    AssignCodes(lengthCode_, kLengthCodes);
    costs.lengthCodeCount = kLengthCodes;
    // Trimmed in the order the header sends the lengths, down to 4, the fewest the field allows.
    while (costs.lengthCodeCount > 4 && lengthCode_.lengths[kLengthCodeOrder[costs.lengthCodeCount - 1]] == 0)
        --costs.lengthCodeCount;

    uint64_t extraBits = 0;
    // Extra bits are the same whatever codes are used, so they are added to both estimates.
    for (int code = 0; code < 29; ++code) extraBits += static_cast<uint64_t>(literalFreq_[257 + code]) * kLengthExtra[code];
    for (int code = 0; code < kDistanceCodes; ++code)
        extraBits += static_cast<uint64_t>(distanceFreq_[code]) * kDistanceExtra[code];

    // Block type 3 bits, HLIT 5, HDIST 5, HCLEN 4, then 3 bits per sent code length.
    uint64_t dynamicBits = 3 + 5 + 5 + 4 + 3 * static_cast<uint64_t>(costs.lengthCodeCount);
    for (int code = 0; code < kLengthCodes; ++code) dynamicBits += static_cast<uint64_t>(lengthFreq[code]) * lengthCode_.lengths[code];
    // The repeat codes' extra bits: 2 for code 16, 3 for code 17 and 7 for code 18.
    dynamicBits += 2ull * lengthFreq[16] + 3ull * lengthFreq[17] + 7ull * lengthFreq[18];
    uint64_t fixedBits = 3;
    const FixedCodes& fixed = Fixed();
    for (int code = 0; code < kLiteralCodes; ++code) {
        dynamicBits += static_cast<uint64_t>(literalFreq_[code]) * dynLiterals_.lengths[code];
        fixedBits += static_cast<uint64_t>(literalFreq_[code]) * fixed.literals.lengths[code];
    }
    for (int code = 0; code < kDistanceCodes; ++code) {
        dynamicBits += static_cast<uint64_t>(distanceFreq_[code]) * dynDistances_.lengths[code];
        // Every fixed distance code is 5 bits.
        fixedBits += static_cast<uint64_t>(distanceFreq_[code]) * 5;
    }
    costs.dynamicBytes = (dynamicBits + extraBits + 7) >> 3;
    costs.fixedBytes = (fixedBits + extraBits + 7) >> 3;
    return costs;
}

// Splits the bytes into stored blocks of at most kStoredBlockMax, each with its own header; only
// the last piece of a last call sets BFINAL. A length of 0 still writes one empty block.
void BlockWriter::WriteStored(const uint8_t* bytes, uint32_t length, bool last) {
    do {
        const uint32_t piece = std::min(length, kStoredBlockMax);
        length -= piece;
        PutBits((last && length == 0) ? 1 : 0, 3);  // BFINAL, BTYPE 00
        AlignToByte();
        // LEN, then its ones' complement NLEN, 16 bits each, after the byte alignment.
        PutBits(piece | (static_cast<uint32_t>(~piece & 0xFFFF) << 16), 32);  // LEN, NLEN
        for (uint32_t done = 0; done < piece;) {
            if (outUsed_ == kOutputBufferSize) FlushOutput();
            const uint32_t n = std::min(piece - done, kOutputBufferSize - outUsed_);
            std::memcpy(out_ + outUsed_, bytes + done, n);
            outUsed_ += n;
            done += n;
        }
        bytes += piece;
    } while (length > 0);
}

// literal_ holds a byte when distance_ is 0, and otherwise the match length less kMinMatch; the
// loop ends with the end-of-block code.
template <int N, int D>
void BlockWriter::WriteSymbols(const HuffmanCode<N>& literals, const HuffmanCode<D>& distances) {
    for (uint32_t i = 0; i < symbols_; ++i) {
        const uint32_t distance = distance_[i];
        if (distance == 0) {
            const uint8_t lit = literal_[i];
            PutBits(literals.codes[lit], literals.lengths[lit]);
            continue;
        }
        const uint32_t lengthIndex = literal_[i];
        const uint32_t lcode = kLengthCodeOf[lengthIndex];
        PutBits(literals.codes[257 + lcode], literals.lengths[257 + lcode]);
        // The extra bits carry how far the length lies above its code's base.
        if (kLengthExtra[lcode] != 0) PutBits(lengthIndex + kMinMatch - kLengthBase[lcode], kLengthExtra[lcode]);
        const uint32_t dcode = DistanceCode(distance);
        PutBits(distances.codes[dcode], distances.lengths[dcode]);
        if (kDistanceExtra[dcode] != 0) PutBits(distance - kDistanceBase[dcode], kDistanceExtra[dcode]);
    }
    PutBits(literals.codes[kEndOfBlock], literals.lengths[kEndOfBlock]);
}

// Uses lengthCode_ and the runs that PlanBlock built, so it must follow PlanBlock for the same
// block.
void BlockWriter::WriteDynamicHeader(const BlockCosts& costs) {
    PutBits(static_cast<uint32_t>(costs.literalCount - 257), 5);
    PutBits(static_cast<uint32_t>(costs.distanceCount - 1), 5);
    PutBits(static_cast<uint32_t>(costs.lengthCodeCount - 4), 4);
    for (int i = 0; i < costs.lengthCodeCount; ++i) PutBits(lengthCode_.lengths[kLengthCodeOrder[i]], 3);
    static constexpr int kRunExtraBits[3] = {2, 3, 7};
    for (int i = 0; i < lengthRunCount_; ++i) {
        const uint8_t code = lengthRuns_[i];
        PutBits(lengthCode_.codes[code], lengthCode_.lengths[code]);
        if (code >= 16) PutBits(lengthRunExtra_[i], kRunExtraBits[code - 16]);
    }
}

// A blockStart_ below 0 means the block's bytes are no longer in the window, so it cannot be
// stored. The 4 bytes added to the stored length are LEN and NLEN.
void BlockWriter::FlushBlock(const uint8_t* window, int64_t end, bool last, bool onlyIfStored) {
    const bool storable = blockStart_ >= 0;
    const uint64_t storedLength = static_cast<uint64_t>(end - blockStart_);
    if (onlyIfStored) {
        // The fixed codes' bits at most: 9 per literal; per match 8 for its
        // length code, 5 extra, 5 for its distance code and 13 extra. When even
        // that beats storing, the block is not stored and need not be planned.
        const uint64_t fixedBitsAtMost = 3 + 7 + 9ull * (symbols_ - matches_) + 31ull * matches_;
        // Example: 100 literals and no matches give at most 910 bits, or 114 bytes. That does not
        // beat 104 stored bytes, so the block is planned.
        if (!storable || (fixedBitsAtMost + 7) / 8 < storedLength + 4) return;
    }
    const BlockCosts costs = PlanBlock();
    const uint64_t treeBytes = std::min(costs.fixedBytes, costs.dynamicBytes);
    // Ties favour storing, and between the two code sets they favour the fixed codes.
    const bool stored = storable && storedLength + 4 <= treeBytes;
    if (onlyIfStored && !stored) {
        literalFreq_[kEndOfBlock] = 0;  // counted again when the block closes
        return;
    }
    if (stored) {
        WriteStored(window + blockStart_, static_cast<uint32_t>(storedLength), last);
    } else if (costs.fixedBytes <= costs.dynamicBytes) {
        PutBits(last ? 3 : 2, 3);  // BFINAL, BTYPE 01
        WriteSymbols(Fixed().literals, Fixed().distances);
    } else {
        PutBits(last ? 5 : 4, 3);  // BFINAL, BTYPE 10
        WriteDynamicHeader(costs);
        WriteSymbols(dynLiterals_, dynDistances_);
    }
    // The next block starts where this one ended.
    blockStart_ = end;
    ResetBlock();
}

}  // namespace vespren::deflate
