#include "zip/crc32.h"

#include <array>
#include <cstring>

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

}  // namespace

uint32_t Crc32Update(uint32_t crc, const void* bytes, size_t length) {
    if (bytes == nullptr) return 0;
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint32_t c = ~crc;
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
    return ~c;
}

}  // namespace vespren
