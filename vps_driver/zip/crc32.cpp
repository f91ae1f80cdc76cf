#include "zip/crc32.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vespren {
namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

// Table: [k][byte] => the CRC of that byte followed by k zero bytes, so that
// eight bytes are folded in with eight independent look-ups (slicing by 8).
using SliceTables = std::array<std::array<uint32_t, 256>, 8>;

constexpr SliceTables MakeTables() {
    SliceTables t{};
    for (uint32_t b = 0; b < 256; ++b) {
        uint32_t c = b;
        for (int i = 0; i < 8; ++i) c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
        t[0][b] = c;
    }
    for (size_t k = 1; k < 8; ++k)
        for (uint32_t b = 0; b < 256; ++b) t[k][b] = (t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF];
    return t;
}

constexpr SliceTables kTables = MakeTables();

// `c` is the running register (already inverted).
uint32_t SliceBy8(uint32_t c, const uint8_t* p, size_t length) {
    while (length >= 8) {
        uint32_t lo = 0;
        uint32_t hi = 0;
        std::memcpy(&lo, p, 4);  // little-endian host, as the zip format itself
        std::memcpy(&hi, p + 4, 4);
        lo ^= c;
        c = kTables[7][lo & 0xFF] ^ kTables[6][(lo >> 8) & 0xFF] ^ kTables[5][(lo >> 16) & 0xFF] ^
            kTables[4][lo >> 24] ^ kTables[3][hi & 0xFF] ^ kTables[2][(hi >> 8) & 0xFF] ^
            kTables[1][(hi >> 16) & 0xFF] ^ kTables[0][hi >> 24];
        p += 8;
        length -= 8;
    }
    while (length-- > 0) c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
    return c;
}

#if defined(__x86_64__)
// Below this the tables are as quick as setting up the folding.
constexpr size_t kFoldMinimum = 64;

#define VDP_FOLD_TARGET __attribute__((target("pclmul,sse4.1")))

VDP_FOLD_TARGET inline __m128i Load(const uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// One lane moved on by the distance the constants stand for, with the next
// bytes added.
VDP_FOLD_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
    const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
    const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(lo, hi), next);
}

// Carry-less multiplication folds 64 bytes per step (four lanes of 16), then
// the lanes into one, then a Barrett reduction to the 32-bit register: the
// same CRC as the tables, several times faster on a container's megabytes.
// The constants are x^k mod P for the polynomial's reflected form (k = 4*128
// +- 32 for four lanes, 128 +- 32 for one, 64 for the last fold) and the
// Barrett pair (P and floor(x^64 / P)). `length` is a multiple of 16, at
// least kFoldMinimum; answers the register after those bytes.
VDP_FOLD_TARGET uint32_t FoldBy4(uint32_t c, const uint8_t* p, size_t length) {
    const __m128i k1k2 = _mm_set_epi64x(0x1c6e41596, 0x154442bd4);
    const __m128i k3k4 = _mm_set_epi64x(0x0ccaa009e, 0x1751997d0);
    const __m128i k5 = _mm_set_epi64x(0, 0x163cd6124);
    const __m128i poly = _mm_set_epi64x(0x1f7011641, 0x1db710641);
    const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);

    __m128i x1 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x2 = Load(p + 16);
    __m128i x3 = Load(p + 32);
    __m128i x4 = Load(p + 48);
    p += 64;
    length -= 64;
    while (length >= 64) {
        x1 = Fold(x1, k1k2, Load(p));
        x2 = Fold(x2, k1k2, Load(p + 16));
        x3 = Fold(x3, k1k2, Load(p + 32));
        x4 = Fold(x4, k1k2, Load(p + 48));
        p += 64;
        length -= 64;
    }
    x1 = Fold(x1, k3k4, x2);
    x1 = Fold(x1, k3k4, x3);
    x1 = Fold(x1, k3k4, x4);
    while (length >= 16) {
        x1 = Fold(x1, k3k4, Load(p));
        p += 16;
        length -= 16;
    }
    // 128 bits to 64, then to 32 (both append 32 zero bits).
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(x1, k3k4, 0x10), _mm_srli_si128(x1, 8));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, mask32), k5, 0x00), _mm_srli_si128(x1, 4));
    // Barrett reduction.
    __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x1, mask32), poly, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), poly, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, t), 1));
}

bool CanFold() {
    static const bool can = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return can;
}

#undef VDP_FOLD_TARGET
#endif

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* bytes, size_t length) {
    if (bytes == nullptr) return 0;
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t c = ~crc;
#if defined(__x86_64__)
    if (length >= kFoldMinimum && CanFold()) {
        const size_t folded = length & ~size_t{15};
        c = FoldBy4(c, p, folded);
        p += folded;
        length -= folded;
    }
#endif
    return ~SliceBy8(c, p, length);
}

uint32_t Crc32UpdateByTable(uint32_t crc, const void* bytes, size_t length) {
    if (bytes == nullptr) return 0;
    return ~SliceBy8(~crc, static_cast<const uint8_t*>(bytes), length);
}

}  // namespace vespren
