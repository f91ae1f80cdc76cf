// Placed PDF pages, converted to EPS by Ghostscript once per file version and
// page and kept in a private folder between exports.
#pragma once

#include <cstdint>
#include <string>

namespace host::exp {

// Reads the EPS of page `index` (from 1) of the PDF at `path` into `eps`;
// false with a reason when Ghostscript could not convert it. A failed
// conversion is remembered for the process while the file stays the same.
bool ConvertPDFPage(const std::string& path, int32_t index, std::string& eps, std::string* reason);

}  // namespace host::exp
