// The alphabets and tables of the deflate format (RFC 1951, 3.2.5 to 3.2.7)
// that the match finder, the Huffman codes and the block writer share.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

namespace vespren::deflate {

constexpr uint32_t kMinMatch = 3;
constexpr uint32_t kMaxMatch = 258;
constexpr uint32_t kWindowSize = 32768;  // the format's largest distance
constexpr uint32_t kWindowMask = kWindowSize - 1;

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

}  // namespace vespren::deflate
