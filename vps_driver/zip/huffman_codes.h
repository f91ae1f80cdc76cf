// Huffman codes of a deflate block: lengths from frequencies (limited to a
// maximum length), canonical codes from the lengths, and the fixed codes.
#pragma once

#include <array>
#include <cstdint>

#include "zip/deflate_format.h"

namespace vespren::deflate {

// One Huffman code: per symbol its bit length and its bits in output order.
template <int N>
struct HuffmanCode {
    std::array<uint8_t, N> lengths{};
    std::array<uint16_t, N> codes{};  // bit-reversed: deflate sends codes from their top bit
};

// Table: a byte => its bits in reverse order.
constexpr std::array<uint8_t, 256> MakeReversedBytes() {
    std::array<uint8_t, 256> t{};
    for (uint32_t b = 0; b < 256; ++b)
        for (uint32_t bit = 0; bit < 8; ++bit)
            if ((b >> bit) & 1) t[b] |= static_cast<uint8_t>(0x80u >> bit);
    return t;
}
inline constexpr std::array<uint8_t, 256> kReversedByte = MakeReversedBytes();

// The low `length` bits of the code (at most 16) in reverse order, a byte at
// a time: the codes of a small entry's block are made often enough for a
// bit-by-bit loop to show.
inline uint32_t ReverseBits(uint32_t code, int length) {
    const uint32_t reversed16 =
        (static_cast<uint32_t>(kReversedByte[code & 0xFF]) << 8) | kReversedByte[(code >> 8) & 0xFF];
    return reversed16 >> (16 - length);
}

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

// Bit lengths of a Huffman code for the frequencies, none longer than
// `maxBits`. Fewer than two used symbols get two codes of one bit (the first
// unused symbols make up the count), so every code written is complete.
// `count` is at most kLiteralCodes.
void BuildLengths(const uint32_t* freq, int count, int maxBits, uint8_t* lengths);

// The fixed codes of RFC 1951, 3.2.6.
struct FixedCodes {
    HuffmanCode<288> literals;
    HuffmanCode<kDistanceCodes> distances;
    FixedCodes();
};
const FixedCodes& Fixed();

}  // namespace vespren::deflate
