// The CRC-32 every zip entry carries: the polynomial 0xEDB88320 in its
// reflected form, the value inverted before and after the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vespren {

// Continues `crc` (0 for a new entry) over the bytes. A null buffer gives 0,
// so a caller may start an entry with Crc32Update(0, nullptr, 0).
uint32_t Crc32Update(uint32_t crc, const void* bytes, size_t length);

// The same by the tables alone, whatever the processor offers: the reference
// the folding is held to.
uint32_t Crc32UpdateByTable(uint32_t crc, const void* bytes, size_t length);

}  // namespace vespren
