#include "zip/deflate_entry.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <iterator>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vespren {
namespace {

// --- Parameters of the container's compression level ---------------------------
// Level 8 of the classic lazy-matching compressor. A match this long or longer
// is not looked for again at the next position (lazy evaluation stops).
constexpr uint32_t kMaxLazyLength = 128;
// Once the pending match is this long, only a quarter of the chain is searched.
constexpr uint32_t kGoodLength = 32;
// A match this long ends the search at once.
constexpr uint32_t kNiceLength = 258;
// Candidates visited per search at most.
constexpr uint32_t kMaxChain = 1024;
// A 3-byte match farther back than this costs more than its three literals.
constexpr uint32_t kTooFar = 4096;

// --- Window ---------------------------------------------------------------------
constexpr uint32_t kWindowSize = 32768;  // the format's largest distance
constexpr uint32_t kWindowMask = kWindowSize - 1;
// The window buffer holds two windows, so that sliding by one keeps a full
// window of history behind the lookahead.
constexpr uint32_t kBufferSize = 2 * kWindowSize;
constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 258;
// Lookahead kept before a search: the longest match plus the next hash's bytes.
constexpr uint32_t kMinLookahead = kMaxMatch + kMinMatch + 1;
// Matches reach back at most this far, so that a slide never cuts a candidate.
constexpr uint32_t kMaxDistance = kWindowSize - kMinLookahead;
// The match comparison reads up to sixteen bytes at a time past the
// lookahead's end; these bytes behind the buffer make that safe (the result
// is cut to the lookahead).
constexpr uint32_t kBufferSlack = kMaxMatch + 16;

// --- Hash of three bytes ----------------------------------------------------------
constexpr uint32_t kHashBits = 15;
constexpr uint32_t kHashSize = 1u << kHashBits;
// A second index over the same positions, keyed by their first six bytes:
// only candidates sharing six can give a match of six or more, and walking
// those alone skips most of the hash chain (in text most candidates share
// three to five bytes and no more). A search walks the index first and the
// hash chain only when the index gave less than five bytes.
constexpr uint32_t kIndexedBytes = 6;
constexpr uint64_t kIndexedMask = (1ull << (8 * kIndexedBytes)) - 1;
constexpr uint32_t kIndexBits = 15;
constexpr uint32_t kIndexSize = 1u << kIndexBits;
// With a match of this length in hand (the lazy search's, from the position
// before), the index walk follows the key of the six bytes that end one past
// it rather than the key of the first six (see ChainMatch). On the demo's job
// file that cut the candidates looked at from 66.7k to 20.1k and on text from
// 43.8M to 23.4M, a fifth of the time on both; text's size stayed (+10
// bytes), the job file's grew 1.1% until more covered positions were hashed
// (kMediumEnds). From 12 on instead: text 0.003% smaller, 20% more
// candidates looked at on it.
constexpr uint32_t kTailFrom = kIndexedBytes;
// A search that started with no match in hand changes to that key once its
// best is this long. At 24, 21.3k -> 16.7k candidates on the job file and
// 24.2M -> 22.2M on text, text 46 bytes larger; from 6 on, text 19.2M but the
// job file 0.2% larger.
constexpr uint32_t kSwitchFrom = 24;

// --- Positions ----------------------------------------------------------------------
// The tables hold absolute positions (a count of bytes that goes on from one
// entry to the next), so neither a slide of the window nor a new entry has to
// rewrite or clear them: what an earlier entry left behind lies farther back
// than any distance and is never a candidate. Each entry starts this far past
// the last one's bytes.
constexpr uint32_t kEntryGap = 2 * kBufferSize;
// Before the count could overflow, the tables are moved down once.
constexpr uint32_t kRebaseAt = 0x80000000u;

// --- Positions a match covers ----------------------------------------------------
// Hashing every position a long match covers into both tables was most of
// the time on job files (each record's element is a near copy of the last
// one's, so nearly all of it is long matches). Below this length every
// covered position is hashed into both.
constexpr uint32_t kHashEveryPositionBelow = 48;
// Below kLongMatchFrom, the first and last four covered positions go into
// both tables and those between into the six-byte index, every fourth of
// them into the hash chain too. The index walk keyed by the bytes past a
// match in hand (kTailFrom) finds a copy only where those bytes were
// hashed: hashing every second position beyond the first 96 into both (as
// before that walk) made the demo's job file 1.1% larger with it; every
// position into both up to 249 gave that back and made text 0.1% smaller,
// but hashed so much that the job file took 3% more instructions than
// before the walk. The hash chain serves the matches of three to five bytes,
// which are text's and rarely lie inside a copy: every fourth of these
// positions in it made text 0.06% larger than every one, for 9% fewer
// instructions and a tenth less time on the job file; every third: text
// 0.009% smaller, 1% more instructions; all of them up to 64 instead of
// 48: text 0.016% smaller, 3% more instructions; two at each end instead
// of four: text 0.015% larger. Only every second position into the index
// made the job file 1.2% and text 0.2% larger.
constexpr uint32_t kMediumEnds = 4;
constexpr uint32_t kMediumChainStride = 4;
// Matches of (nearly) the longest length are a job file's repeated elements:
// of them the first and last two positions are hashed into both, and every
// eighth in between into the six-byte index only (the searches walk the
// index first, so a copy is found there; the hash chain serves the short
// matches, which text rarely finds in such a stretch). A search then finds a
// copy that goes on at the last match's distance, and one that goes on at
// another by the next position's entry in the six-byte index. Every fourth
// position made the demo's job file 0.14% and text 0.05% smaller for 5%
// more time; every sixteenth made the job file 0.4% larger; from 200 on
// instead of 250 cost text 0.03% of its size; the first and last four
// instead of two made the job file 0.3% larger, not smaller.
constexpr uint32_t kLongMatchFrom = 250;
constexpr uint32_t kLongEnds = 2;
constexpr uint32_t kLongHashStride = 8;

// --- Blocks -----------------------------------------------------------------------
// The symbol buffer's room: a block closes when it is full.
constexpr uint32_t kMaxBlockSymbols = 32767;
constexpr uint32_t kMaxBlockMatches = 32768;
// How often the early-close estimate is made, in symbols.
constexpr uint32_t kEstimateInterval = 4096;
constexpr uint32_t kOutputBufferSize = 16384;
constexpr uint32_t kStoredBlockMax = 65535;  // LEN is 16 bits

// --- Alphabets (RFC 1951, 3.2.5 and 3.2.7) -----------------------------------------
constexpr int kLiteralCodes = 286;  // 0-255 literals, 256 end of block, 257-285 lengths
constexpr int kDistanceCodes = 30;
constexpr int kLengthCodes = 19;    // the code-length alphabet of a dynamic header
constexpr int kEndOfBlock = 256;
constexpr int kMaxCodeBits = 15;
constexpr int kMaxLengthCodeBits = 7;

constexpr std::array<uint16_t, 29> kLengthBase = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> kLengthExtra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> kDistanceBase = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                                    33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> kDistanceExtra = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic header lists the code-length code's lengths.
constexpr std::array<uint8_t, 19> kLengthCodeOrder = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Table: match length - 3 => length code - 257.
constexpr std::array<uint8_t, 256> MakeLengthCodes() {
    std::array<uint8_t, 256> t{};
    for (uint32_t code = 0; code < 29; ++code) {
        const uint32_t span = 1u << kLengthExtra[code];
        for (uint32_t i = 0; i < span && kLengthBase[code] - 3 + i < 256; ++i) t[kLengthBase[code] - 3 + i] = code;
    }
    t[255] = 28;  // 258 has its own code, not the last of code 27's range
    return t;
}
// Table: distance - 1 => distance code, for distances up to 256 directly and
// beyond that at index 256 + (distance - 1) / 128.
constexpr std::array<uint8_t, 512> MakeDistanceCodes() {
    std::array<uint8_t, 512> t{};
    for (uint32_t code = 0; code < 30; ++code) {
        const uint32_t first = kDistanceBase[code] - 1;
        const uint32_t span = 1u << kDistanceExtra[code];
        for (uint32_t d = first; d < first + span; ++d) {
            if (d < 256)
                t[d] = code;
            else
                t[256 + (d >> 7)] = code;
        }
    }
    return t;
}
constexpr std::array<uint8_t, 256> kLengthCodeOf = MakeLengthCodes();
constexpr std::array<uint8_t, 512> kDistanceCodeOf = MakeDistanceCodes();

inline uint32_t DistanceCode(uint32_t distance) {
    const uint32_t d = distance - 1;
    return d < 256 ? kDistanceCodeOf[d] : kDistanceCodeOf[256 + (d >> 7)];
}

inline uint16_t Load16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline uint64_t Load64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Length of the common prefix of a and b, at most kMaxMatch. Sixteen bytes
// at a time where the processor compares them in one step: a job file's
// matches are mostly of the longest length.
inline uint32_t CommonLength(const uint8_t* a, const uint8_t* b) {
#if defined(__SSE2__)
    for (uint32_t n = 0; n < kMaxMatch; n += 16) {
        const __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + n)),
                                            _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + n)));
        const uint32_t differ = ~static_cast<uint32_t>(_mm_movemask_epi8(same)) & 0xFFFFu;
        if (differ != 0) return std::min<uint32_t>(n + static_cast<uint32_t>(__builtin_ctz(differ)), kMaxMatch);
    }
    return kMaxMatch;
#else
    uint32_t n = 0;
    while (n < kMaxMatch) {
        const uint64_t x = Load64(a + n) ^ Load64(b + n);
        if (x != 0) return std::min<uint32_t>(n + (static_cast<uint32_t>(__builtin_ctzll(x)) >> 3), kMaxMatch);
        n += 8;
    }
    return kMaxMatch;
#endif
}

// Table: a byte => its bits in reverse order.
constexpr std::array<uint8_t, 256> MakeReversedBytes() {
    std::array<uint8_t, 256> t{};
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t bit = 0; bit < 8; ++bit)
            if ((b >> bit) & 1) t[b] |= static_cast<uint8_t>(0x80u >> bit);
    return t;
}
constexpr std::array<uint8_t, 256> kReversedByte = MakeReversedBytes();

// The low `length` bits of the code (at most 16) in reverse order. A byte
// at a time: bit by bit, making the codes of a small entry's block took 5%
// of its instructions (1 KiB entries of the demo's job file).
inline uint32_t ReverseBits(uint32_t code, int length) {
    const uint32_t reversed16 =
        (static_cast<uint32_t>(kReversedByte[code & 0xFF]) << 8) | kReversedByte[(code >> 8) & 0xFF];
    return reversed16 >> (16 - length);
}

// One Huffman code: per symbol its bit length and its bits in output order.
template <int N>
struct HuffmanCode {
    std::array<uint8_t, N> lengths{};
    std::array<uint16_t, N> codes{};  // bit-reversed: deflate sends codes from their top bit
};

// Canonical codes of RFC 1951, 3.2.2, from the lengths alone.
template <int N>
void AssignCodes(HuffmanCode<N>& code, int count) {
    std::array<uint16_t, kMaxCodeBits + 2> lengthCount{};
    for (int i = 0; i < count; ++i) lengthCount[code.lengths[i]]++;
    lengthCount[0] = 0;
    std::array<uint16_t, kMaxCodeBits + 2> next{};
    uint32_t c = 0;
    for (int bits = 1; bits <= kMaxCodeBits; ++bits) {
        c = (c + lengthCount[bits - 1]) << 1;
        next[bits] = static_cast<uint16_t>(c);
    }
    for (int i = 0; i < count; ++i) {
        const int len = code.lengths[i];
        code.codes[i] = len == 0 ? 0 : static_cast<uint16_t>(ReverseBits(next[len]++, len));
    }
}

// A symbol of the largest alphabet fits in this many bits of a sort key; a
// frequency (at most a block's symbols and its end code) in the rest.
constexpr uint32_t kSymbolBits = 9;
static_assert(kLiteralCodes <= (1 << kSymbolBits) && kMaxBlockSymbols + 1 < (1u << (32 - kSymbolBits)));

// Bit lengths of a Huffman code for the frequencies, none longer than
// `maxBits`. Fewer than two used symbols get two codes of one bit (the first
// symbols make up the count), so every code written is complete.
void BuildLengths(const uint32_t* freq, int count, int maxBits, uint8_t* lengths) {
    // Work space sized for the largest alphabet, left uncleared: each entry
    // is written before it is read, and clearing some 7 KiB for each of a
    // block's three codes was a cost that small entries felt.
    std::array<uint16_t, kLiteralCodes> symbols;
    std::array<uint32_t, 2 * kLiteralCodes> weight;
    std::array<int16_t, 2 * kLiteralCodes> parent;
    std::array<uint8_t, 2 * kLiteralCodes> depth;

    std::fill(lengths, lengths + count, 0);
    int used = 0;
    for (int i = 0; i < count; ++i)
        if (freq[i] != 0) symbols[used++] = static_cast<uint16_t>(i);
    if (used < 2) {
        // One code of one bit would be incomplete; pair it with the first other symbol.
        int added = 0;
        for (int i = 0; i < count && used + added < 2; ++i)
            if (freq[i] == 0) {
                lengths[i] = 1;
                ++added;
            }
        for (int i = 0; i < used; ++i) lengths[symbols[i]] = 1;
        return;
    }
    // Sorted by frequency, then symbol, as one integer each: comparing
    // through the frequency table was the most of a small block's code making.
    std::array<uint32_t, kLiteralCodes> keys;
    for (int i = 0; i < used; ++i) keys[i] = (freq[symbols[i]] << kSymbolBits) | symbols[i];
    std::sort(keys.begin(), keys.begin() + used);
    // Two queues: the sorted leaves and the internal nodes, made in rising weight.
    for (int i = 0; i < used; ++i) {
        symbols[i] = static_cast<uint16_t>(keys[i] & ((1u << kSymbolBits) - 1));
        weight[i] = keys[i] >> kSymbolBits;
    }
    int leaf = 0;
    int inner = used;
    int made = used;
    auto takeLightest = [&]() {
        if (leaf < used && (inner >= made || weight[leaf] <= weight[inner])) return leaf++;
        return inner++;
    };
    while (made < 2 * used - 1) {
        const int a = takeLightest();
        const int b = takeLightest();
        weight[made] = weight[a] + weight[b];
        parent[a] = static_cast<int16_t>(made);
        parent[b] = static_cast<int16_t>(made);
        ++made;
    }
    depth[made - 1] = 0;
    for (int node = made - 2; node >= 0; --node) depth[node] = static_cast<uint8_t>(depth[parent[node]] + 1);

    // Count the lengths, clamping those beyond the limit; then lengthen
    // shallow leaves until the code fits again (the Kraft sum is exactly 1).
    std::array<uint32_t, kMaxCodeBits + 1> lengthCount{};
    for (int i = 0; i < used; ++i) lengthCount[std::min<int>(depth[i], maxBits)]++;
    uint64_t kraft = 0;
    for (int bits = 1; bits <= maxBits; ++bits) kraft += static_cast<uint64_t>(lengthCount[bits]) << (maxBits - bits);
    const uint64_t full = 1ull << maxBits;
    while (kraft > full) {
        int bits = maxBits - 1;
        while (lengthCount[bits] == 0) --bits;
        lengthCount[bits]--;
        lengthCount[bits + 1] += 2;
        lengthCount[maxBits]--;
        --kraft;
    }
    // The rarest symbols take the longest codes.
    int next = 0;
    for (int bits = maxBits; bits >= 1; --bits)
        for (uint32_t k = 0; k < lengthCount[bits]; ++k) lengths[symbols[next++]] = static_cast<uint8_t>(bits);
}

// The fixed codes of RFC 1951, 3.2.6.
struct FixedCodes {
    HuffmanCode<288> literals;
    HuffmanCode<kDistanceCodes> distances;
    FixedCodes() {
        for (int i = 0; i < 288; ++i) literals.lengths[i] = i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8;
        AssignCodes(literals, 288);
        for (int i = 0; i < kDistanceCodes; ++i) distances.lengths[i] = 5;
        AssignCodes(distances, kDistanceCodes);
    }
};
const FixedCodes& Fixed() {
    static const FixedCodes codes;
    return codes;
}

// The working state of one entry's compression.
class Compressor {
public:
    // The tables are cleared once, when the compressor is made; every entry
    // after that starts beyond what they hold.
    Compressor() {
        std::fill(std::begin(head_), std::end(head_), 0u);
        std::fill(std::begin(indexHead_), std::end(indexHead_), 0u);
        std::fill(std::begin(prev_), std::end(prev_), 0u);
        std::fill(std::begin(indexPrev_), std::end(indexPrev_), 0u);
    }

    DeflateStatus Run(DeflateSource& source, DeflateSink& sink);

private:
    // --- Input ---
    void Begin(DeflateSource& source, DeflateSink& sink);
    void FillWindow();
    void SlideWindow();
    void Rebase();
    // Hashes the position (an index into the window) into both tables;
    // answers the hash chain's previous head (an absolute position).
    uint32_t InsertString(uint32_t pos) {
        const uint8_t* p = window_ + pos;
        const uint32_t at = origin_ + pos;
        // A multiplicative hash of the three bytes (the fourth is shifted out).
        const uint32_t h = ((Load32(p) << 8) * 0x9E3779B1u) >> (32 - kHashBits);
        const uint32_t head = head_[h];
        prev_[at & kWindowMask] = head;
        head_[h] = at;
        IndexOnly(pos);
        return head;
    }
    // Hashes the position into the six-byte index alone.
    void IndexOnly(uint32_t pos) {
        const uint32_t at = origin_ + pos;
        const uint32_t key = IndexKey(window_ + pos);
        indexPrev_[at & kWindowMask] = indexHead_[key];
        indexHead_[key] = at;
    }
    // A multiplicative hash of the six bytes (reading eight: the buffer's
    // slack covers the last positions).
    static uint32_t IndexKey(const uint8_t* p) {
        return static_cast<uint32_t>(((Load64(p) & kIndexedMask) * 0x9E3779B97F4A7C15ull) >> (64 - kIndexBits));
    }
    uint32_t LongestMatch(uint32_t candidate);
    uint32_t ChainMatch(uint32_t candidate);

    // --- Symbols ---
    // Each answers true when the block should close after this symbol.
    bool TallyLiteral(uint8_t literal) {
        literal_[symbols_] = literal;
        distance_[symbols_] = 0;
        ++symbols_;
        literalFreq_[literal]++;
        return BlockDue();
    }
    bool TallyMatch(uint32_t distance, uint32_t length) {
        literal_[symbols_] = static_cast<uint8_t>(length - kMinMatch);
        distance_[symbols_] = static_cast<uint16_t>(distance);
        ++symbols_;
        ++matches_;
        literalFreq_[257 + kLengthCodeOf[length - kMinMatch]]++;
        distanceFreq_[DistanceCode(distance)]++;
        return BlockDue();
    }
    bool BlockDue() const;

    // --- Blocks ---
    struct BlockCosts {
        uint64_t dynamicBytes;
        uint64_t fixedBytes;
        int literalCount;   // HLIT + 257
        int distanceCount;  // HDIST + 1
        int lengthCodeCount;  // HCLEN + 4
    };
    BlockCosts PlanBlock();
    // Closes the block that ends at `end` (an index into the window). With
    // `onlyIfStored` the block is written only when it would be stored.
    void FlushBlock(int64_t end, bool last, bool onlyIfStored = false);
    void WriteStored(const uint8_t* bytes, uint32_t length, bool last);
    template <int N, int D>
    void WriteSymbols(const HuffmanCode<N>& literals, const HuffmanCode<D>& distances);
    void WriteDynamicHeader(const BlockCosts& costs);
    void ResetBlock();

    // --- Output ---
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

    // Per entry (set by Begin).
    DeflateSource* source_ = nullptr;
    DeflateSink* sink_ = nullptr;
    bool readFailed_ = false;
    bool writeFailed_ = false;
    bool sourceDone_ = false;

    // The window's bytes are read in before they are looked at, and the
    // bytes after the entry's last are cleared when the source ends, so the
    // window needs no clearing; neither do the symbols or the output buffer.
    uint8_t window_[kBufferSize + kBufferSlack];
    // The absolute position of window_[0].
    uint32_t origin_ = kEntryGap;
    // The hash chains: per hash the most recent absolute position, per
    // position (modulo the window) the one before it with the same hash. A
    // chain ends where it reaches out of reach; it is only entered at a head
    // and only followed from positions hashed in this entry, so stale links
    // are never read. Links as positions rather than 16-bit steps back cost
    // 128 KiB more and spare each hashed position two range checks: 7% of the
    // time on the demo's job file, which hashes far more positions than it searches.
    uint32_t head_[kHashSize];
    uint32_t prev_[kWindowSize];
    // The six-byte index: chains per key like the hash chains. A key's chain
    // holds every hashed earlier position with the same six bytes (and some others).
    uint32_t indexHead_[kIndexSize];
    uint32_t indexPrev_[kWindowSize];
    // The distance of the last match sent, tried by the next searches.
    uint32_t lastDistance_ = 0;
    uint32_t strStart_ = 0;
    uint32_t lookahead_ = 0;
    int64_t blockStart_ = 0;  // negative once the block's first bytes slid out
    uint32_t matchStart_ = 0;
    uint32_t prevLength_ = kMinMatch - 1;
    // The lazy evaluation holds back the literal before the current position.
    bool pendingLiteral_ = false;

    // The block's symbols: a literal, or a match's length - 3 with its distance.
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

void Compressor::FlushOutput() {
    if (outUsed_ == 0) return;
    if (!writeFailed_ && !sink_->Write(out_, outUsed_)) writeFailed_ = true;
    outUsed_ = 0;
}

void Compressor::AlignToByte() {
    while (bitCount_ > 0) {
        if (outUsed_ == kOutputBufferSize) FlushOutput();
        out_[outUsed_++] = static_cast<uint8_t>(bitBuffer_);
        bitBuffer_ >>= 8;
        bitCount_ = bitCount_ > 8 ? bitCount_ - 8 : 0;
    }
    bitBuffer_ = 0;
}

void Compressor::SlideWindow() {
    std::memcpy(window_, window_ + kWindowSize, kWindowSize);
    matchStart_ -= kWindowSize;
    strStart_ -= kWindowSize;
    blockStart_ -= kWindowSize;
    origin_ += kWindowSize;
    if (origin_ >= kRebaseAt) Rebase();
}

void Compressor::Rebase() {
    // Every position moves down by the same amount, so every distance stays;
    // those that would fall below zero were out of reach and become 0 (out
    // of reach from the new origin too, which lies kEntryGap above zero).
    const uint32_t shift = origin_ - kEntryGap;
    for (uint32_t& h : head_) h = h > shift ? h - shift : 0;
    for (uint32_t& h : indexHead_) h = h > shift ? h - shift : 0;
    for (uint32_t& p : prev_) p = p > shift ? p - shift : 0;
    for (uint32_t& p : indexPrev_) p = p > shift ? p - shift : 0;
    origin_ -= shift;
}

void Compressor::Begin(DeflateSource& source, DeflateSink& sink) {
    source_ = &source;
    sink_ = &sink;
    readFailed_ = writeFailed_ = sourceDone_ = false;
    // Past everything the last entry hashed by more than any distance.
    origin_ += kEntryGap;
    if (origin_ >= kRebaseAt) Rebase();
    lastDistance_ = 0;
    strStart_ = 0;
    lookahead_ = 0;
    blockStart_ = 0;
    matchStart_ = 0;
    prevLength_ = kMinMatch - 1;
    pendingLiteral_ = false;
    ResetBlock();
    lengthRunCount_ = 0;
    bitBuffer_ = 0;
    bitCount_ = 0;
    outUsed_ = 0;
}

void Compressor::FillWindow() {
    while (lookahead_ < kMinLookahead && !sourceDone_) {
        if (strStart_ >= kWindowSize + kMaxDistance) {
            // The block's first bytes are about to leave the window; while they
            // are here, a block that would be stored is still closed as stored.
            if (blockStart_ < static_cast<int64_t>(kWindowSize) && symbols_ > 0) {
                const int64_t emitted = strStart_ - (pendingLiteral_ ? 1 : 0);
                FlushBlock(emitted, false, true);
            }
            SlideWindow();
        }
        const uint32_t room = kBufferSize - strStart_ - lookahead_;
        const int64_t got = source_->Read(window_ + strStart_ + lookahead_, room);
        if (got < 0) {
            readFailed_ = true;
            sourceDone_ = true;
            return;
        }
        if (got == 0) {
            sourceDone_ = true;
            // The hashes and comparisons near the end read past the last byte;
            // what an earlier entry left there must not steer this one's matches.
            std::memset(window_ + strStart_ + lookahead_, 0, kBufferSlack);
            return;
        }
        lookahead_ += static_cast<uint32_t>(got);
    }
}

uint32_t Compressor::LongestMatch(uint32_t candidate) {
    uint32_t bestLength = ChainMatch(candidate);
    const uint32_t enough = std::min(kNiceLength, lookahead_);
    const uint8_t* scan = window_ + strStart_;
    // The positions inside a long match are not all hashed, so the chains
    // may miss how a copy goes on; the last match's distance finds it. It is
    // tried last, so that of equally long matches the chains' nearer one wins
    // (tried first, it kept following an older copy: 2% larger job files).
    // Like the chains' candidates it is first checked at the bytes that
    // would make it longer: it rarely is (one search in six hundred on the
    // demo's job file), and comparing it from its start each time cost that
    // file 3% of its time.
    if (lastDistance_ != 0 && lastDistance_ <= strStart_ && bestLength < enough &&
        Load16(scan - lastDistance_ + bestLength - 1) == Load16(scan + bestLength - 1)) {
        const uint32_t length = std::min(CommonLength(scan, scan - lastDistance_), lookahead_);
        if (length > bestLength) {
            matchStart_ = strStart_ - lastDistance_;
            bestLength = length;
        }
    }
    // A copy's next position may have been hashed where this one was not:
    // the six-byte index's latest entry for it, moved back by one, is a
    // candidate here. Probing as many positions ahead as a long match left
    // unhashed in a row found a longer match beyond the first in fewer than
    // one probe in ten thousand on text, and cost the demo's job file 5% of
    // its time.
    if (bestLength < enough) {
        const uint32_t back = origin_ + strStart_ + 1 - indexHead_[IndexKey(scan + 1)];
        if (back <= kMaxDistance && back <= strStart_ &&
            Load16(scan - back + bestLength - 1) == Load16(scan + bestLength - 1)) {
            const uint32_t length = std::min(CommonLength(scan, scan - back), lookahead_);
            if (length > bestLength) {
                matchStart_ = strStart_ - back;
                bestLength = length;
            }
        }
    }
    return bestLength;
}

uint32_t Compressor::ChainMatch(uint32_t candidate) {
    // The search looks at candidates from the most recent on, none out of
    // reach, and keeps the first of the longest. It walks the six-byte index
    // first, until a quarter of the count (in binary data a key's chain is
    // long with other keys' positions; walking it to the full count cost a
    // fifth of the speed and gained nothing on text or job files). Only when
    // that gave less than five bytes does it walk the hash chain, for a match
    // of three to five bytes (a longer one shares six and was in the index),
    // up to a sixteenth of the count: walked to the whole count it found
    // farther matches of as few bytes, which cost more bits than they saved
    // (text 0.015% larger, and no faster).
    uint32_t chain = kMaxChain;
    if (prevLength_ >= kGoodLength) chain >>= 2;
    const uint32_t nice = std::min(kNiceLength, lookahead_);
    const uint8_t* scan = window_ + strStart_;
    const uint32_t at = origin_ + strStart_;
    uint32_t bestLength = prevLength_;
    uint16_t scanEnd = Load16(scan + bestLength - 1);

    const uint64_t scanStart6 = Load64(scan) & kIndexedMask;
    // The chain walked is that of the six bytes `offset` into the scan, its
    // entries moved back by the offset. The scan's own key (offset 0) has
    // this position as its head (hashed before the search), and the walk
    // starts behind it. A match longer than the one in hand also holds the
    // six bytes that end one past it: those reach the byte where the copies
    // in hand stopped matching, so their chain leaves out the many
    // candidates that match as far and no farther (on a job file, every
    // earlier record's copy of the text around the record's variable part),
    // which the scan's own chain holds and the walk would look at one by one.
    uint32_t offset = 0;
    uint32_t indexed = indexPrev_[at & kWindowMask];
    if (bestLength >= kTailFrom && bestLength < lookahead_) {
        offset = bestLength + 1 - kIndexedBytes;
        indexed = indexHead_[IndexKey(scan + offset)];
    }
    for (uint32_t looked = 1; looked <= chain / 4; ++looked) {
        // Out of reach, or (moved back by the offset) before the entry's
        // first byte or at this position: the chain is done.
        const uint32_t back = at + offset - indexed;
        if (back - 1 >= kMaxDistance || back > strStart_) break;
        const uint8_t* match = scan - back;
        // The bytes that would make it longer first: nearly all of a key's
        // candidates share the six bytes, and on a job file (copies of one
        // record after another) most are as long as the best and no longer.
        // Checking the six first cost the demo's job file 4% of its time.
        if (Load16(match + bestLength - 1) == scanEnd && (Load64(match) & kIndexedMask) == scanStart6) {
            const uint32_t length = CommonLength(scan, match);
            if (length > bestLength) {
                matchStart_ = strStart_ - back;
                bestLength = length;
                if (length >= nice) return std::min(bestLength, lookahead_);
                scanEnd = Load16(scan + bestLength - 1);
                if (offset == 0 && bestLength >= kSwitchFrom && bestLength < lookahead_) {
                    // From the chain's head: its entries nearer than this
                    // match were not on the walk so far.
                    offset = bestLength + 1 - kIndexedBytes;
                    indexed = indexHead_[IndexKey(scan + offset)];
                    continue;
                }
            }
        }
        indexed = indexPrev_[indexed & kWindowMask];
    }
    if (bestLength >= kIndexedBytes - 1) return std::min(bestLength, lookahead_);

    const uint16_t scanStart = Load16(scan);
    for (uint32_t looked = 0; looked < chain / 16; ++looked) {
        const uint32_t back = at - candidate;
        if (back > kMaxDistance || back == 0) break;
        const uint8_t* match = scan - back;
        // Cheap rejections first: the bytes that would make it longer,
        // then its start (a chain's entries share the hash, and two equal
        // first bytes mostly mean three).
        if (Load16(match + bestLength - 1) == scanEnd && Load16(match) == scanStart) {
            const uint32_t length = CommonLength(scan, match);
            if (length > bestLength) {
                matchStart_ = strStart_ - back;
                bestLength = length;
                if (length >= nice || length >= kIndexedBytes - 1) break;
                scanEnd = Load16(scan + bestLength - 1);
            }
        }
        candidate = prev_[candidate & kWindowMask];
    }
    return std::min(bestLength, lookahead_);
}

bool Compressor::BlockDue() const {
    if (symbols_ >= kMaxBlockSymbols || matches_ >= kMaxBlockMatches) return true;
    if (symbols_ % kEstimateInterval != 0) return false;
    // An upper bound of the block's size: 8 bits per symbol, 5 plus the extra
    // bits per distance. A block already well compressed, with few matches, is
    // better closed so that the next part of the input gets its own codes.
    uint64_t outBits = static_cast<uint64_t>(symbols_) * 8;
    for (int code = 0; code < kDistanceCodes; ++code)
        outBits += static_cast<uint64_t>(distanceFreq_[code]) * (5 + kDistanceExtra[code]);
    const uint64_t outBytes = outBits >> 3;
    const uint64_t inBytes = static_cast<uint64_t>(static_cast<int64_t>(strStart_) - blockStart_);
    return matches_ < symbols_ / 2 && outBytes < inBytes / 2;
}

void Compressor::ResetBlock() {
    symbols_ = 0;
    matches_ = 0;
    literalFreq_.fill(0);
    distanceFreq_.fill(0);
}

Compressor::BlockCosts Compressor::PlanBlock() {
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
    while (costs.lengthCodeCount > 4 && lengthCode_.lengths[kLengthCodeOrder[costs.lengthCodeCount - 1]] == 0)
        --costs.lengthCodeCount;

    uint64_t extraBits = 0;
    for (int code = 0; code < 29; ++code) extraBits += static_cast<uint64_t>(literalFreq_[257 + code]) * kLengthExtra[code];
    for (int code = 0; code < kDistanceCodes; ++code)
        extraBits += static_cast<uint64_t>(distanceFreq_[code]) * kDistanceExtra[code];

    uint64_t dynamicBits = 3 + 5 + 5 + 4 + 3 * static_cast<uint64_t>(costs.lengthCodeCount);
    for (int code = 0; code < kLengthCodes; ++code) dynamicBits += static_cast<uint64_t>(lengthFreq[code]) * lengthCode_.lengths[code];
    dynamicBits += 2ull * lengthFreq[16] + 3ull * lengthFreq[17] + 7ull * lengthFreq[18];
    uint64_t fixedBits = 3;
    const FixedCodes& fixed = Fixed();
    for (int code = 0; code < kLiteralCodes; ++code) {
        dynamicBits += static_cast<uint64_t>(literalFreq_[code]) * dynLiterals_.lengths[code];
        fixedBits += static_cast<uint64_t>(literalFreq_[code]) * fixed.literals.lengths[code];
    }
    for (int code = 0; code < kDistanceCodes; ++code) {
        dynamicBits += static_cast<uint64_t>(distanceFreq_[code]) * dynDistances_.lengths[code];
        fixedBits += static_cast<uint64_t>(distanceFreq_[code]) * 5;
    }
    costs.dynamicBytes = (dynamicBits + extraBits + 7) >> 3;
    costs.fixedBytes = (fixedBits + extraBits + 7) >> 3;
    return costs;
}

void Compressor::WriteStored(const uint8_t* bytes, uint32_t length, bool last) {
    do {
        const uint32_t piece = std::min(length, kStoredBlockMax);
        length -= piece;
        PutBits((last && length == 0) ? 1 : 0, 3);  // BFINAL, BTYPE 00
        AlignToByte();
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

template <int N, int D>
void Compressor::WriteSymbols(const HuffmanCode<N>& literals, const HuffmanCode<D>& distances) {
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
        if (kLengthExtra[lcode] != 0) PutBits(lengthIndex + kMinMatch - kLengthBase[lcode], kLengthExtra[lcode]);
        const uint32_t dcode = DistanceCode(distance);
        PutBits(distances.codes[dcode], distances.lengths[dcode]);
        if (kDistanceExtra[dcode] != 0) PutBits(distance - kDistanceBase[dcode], kDistanceExtra[dcode]);
    }
    PutBits(literals.codes[kEndOfBlock], literals.lengths[kEndOfBlock]);
}

void Compressor::WriteDynamicHeader(const BlockCosts& costs) {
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

void Compressor::FlushBlock(int64_t end, bool last, bool onlyIfStored) {
    const bool storable = blockStart_ >= 0;
    const uint64_t storedLength = static_cast<uint64_t>(end - blockStart_);
    if (onlyIfStored) {
        // The fixed codes' bits at most: 9 per literal; per match 8 for its
        // length code, 5 extra, 5 for its distance code and 13 extra. When even
        // that beats storing, the block is not stored and need not be planned.
        const uint64_t fixedBitsAtMost = 3 + 7 + 9ull * (symbols_ - matches_) + 31ull * matches_;
        if (!storable || (fixedBitsAtMost + 7) / 8 < storedLength + 4) return;
    }
    const BlockCosts costs = PlanBlock();
    const uint64_t treeBytes = std::min(costs.fixedBytes, costs.dynamicBytes);
    const bool stored = storable && storedLength + 4 <= treeBytes;
    if (onlyIfStored && !stored) {
        literalFreq_[kEndOfBlock] = 0;  // counted again when the block closes
        return;
    }
    if (stored) {
        WriteStored(window_ + blockStart_, static_cast<uint32_t>(storedLength), last);
    } else if (costs.fixedBytes <= costs.dynamicBytes) {
        PutBits(last ? 3 : 2, 3);  // BFINAL, BTYPE 01
        WriteSymbols(Fixed().literals, Fixed().distances);
    } else {
        PutBits(last ? 5 : 4, 3);  // BFINAL, BTYPE 10
        WriteDynamicHeader(costs);
        WriteSymbols(dynLiterals_, dynDistances_);
    }
    blockStart_ = end;
    ResetBlock();
}

DeflateStatus Compressor::Run(DeflateSource& source, DeflateSink& sink) {
    Begin(source, sink);
    // Lazy evaluation: a match found at one position is held back until the
    // next position has been searched too; the longer of the two wins.
    uint32_t matchLength = kMinMatch - 1;
    for (;;) {
        if (lookahead_ < kMinLookahead) {
            FillWindow();
            if (readFailed_) return DeflateStatus::kReadFailed;
            if (writeFailed_) return DeflateStatus::kWriteFailed;
            if (lookahead_ == 0) break;
        }
        uint32_t candidate = 0;
        bool reachable = false;
        if (lookahead_ >= kMinMatch) {
            candidate = InsertString(strStart_);
            reachable = origin_ + strStart_ - candidate <= kMaxDistance ||
                        (lastDistance_ != 0 && lastDistance_ <= strStart_);
        }

        prevLength_ = matchLength;
        const uint32_t prevMatch = matchStart_;
        matchLength = kMinMatch - 1;
        if (reachable && prevLength_ < kMaxLazyLength) {
            matchLength = LongestMatch(candidate);
            if (matchLength == kMinMatch && strStart_ - matchStart_ > kTooFar) matchLength = kMinMatch - 1;
        }
        if (prevLength_ >= kMinMatch && matchLength <= prevLength_) {
            // The previous position's match is the better one: send it and
            // hash the positions it covers.
            const uint32_t maxInsert = strStart_ + lookahead_ - kMinMatch;
            lastDistance_ = strStart_ - 1 - prevMatch;
            const bool due = TallyMatch(lastDistance_, prevLength_);
            lookahead_ -= prevLength_ - 1;
            // The positions after strStart_ that the match covers.
            const uint32_t covered = prevLength_ - 2;
            const uint32_t first = strStart_ + 1;
            const uint32_t end = first + covered;
            if (covered < kHashEveryPositionBelow) {
                for (uint32_t pos = first; pos < end && pos <= maxInsert; ++pos) InsertString(pos);
            } else {
                const bool longMatch = covered >= kLongMatchFrom;
                const uint32_t ends = longMatch ? kLongEnds : kMediumEnds;
                // Only the last few positions can lie past maxInsert.
                const uint32_t last = std::min(end, maxInsert + 1);
                uint32_t pos = first;
                for (; pos < first + ends; ++pos) InsertString(pos);
                if (longMatch) {
                    for (; pos < end - ends; pos += kLongHashStride) IndexOnly(pos);
                } else {
                    for (; pos + kMediumChainStride <= end - ends; pos += kMediumChainStride) {
                        InsertString(pos);
                        for (uint32_t next = 1; next < kMediumChainStride; ++next) IndexOnly(pos + next);
                    }
                    for (; pos < end - ends; ++pos) IndexOnly(pos);
                }
                for (pos = end - ends; pos < last; ++pos) InsertString(pos);
            }
            strStart_ = end;
            pendingLiteral_ = false;
            matchLength = kMinMatch - 1;
            if (due) {
                FlushBlock(strStart_, false);
                if (writeFailed_) return DeflateStatus::kWriteFailed;
            }
        } else if (pendingLiteral_) {
            if (TallyLiteral(window_[strStart_ - 1])) {
                FlushBlock(strStart_, false);
                if (writeFailed_) return DeflateStatus::kWriteFailed;
            }
            ++strStart_;
            --lookahead_;
        } else {
            pendingLiteral_ = true;
            ++strStart_;
            --lookahead_;
        }
    }
    if (pendingLiteral_) TallyLiteral(window_[strStart_ - 1]);
    FlushBlock(strStart_, true);
    AlignToByte();
    FlushOutput();
    return writeFailed_ ? DeflateStatus::kWriteFailed : DeflateStatus::kDone;
}

}  // namespace

namespace {

// One compressor kept between entries: a container holds many small entries,
// and making and clearing the tables for each would cost more than packing
// it. An entry packed while another is (on another thread) gets one of its own.
std::atomic<Compressor*> gSpare{nullptr};

struct SpareRelease {
    ~SpareRelease() { delete gSpare.exchange(nullptr); }
} gSpareRelease;

}  // namespace

DeflateStatus DeflateEntry(DeflateSource& source, DeflateSink& sink) {
    std::unique_ptr<Compressor> compressor(gSpare.exchange(nullptr));
    if (!compressor) compressor.reset(new (std::nothrow) Compressor());
    if (!compressor) return DeflateStatus::kNoMemory;
    const DeflateStatus status = compressor->Run(source, sink);
    delete gSpare.exchange(compressor.release());
    return status;
}

}  // namespace vespren
