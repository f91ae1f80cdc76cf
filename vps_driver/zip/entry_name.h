// Entry names as zip readers decode them: without the UTF-8 flag (which the
// writer never sets) a name's bytes are code page 437.
#pragma once

#include <string>
#include <string_view>

#include "zip/zip_result.h"

namespace vespren {

// Longest entry name, in bytes of the code page.
inline constexpr size_t kMaxEntryNameBytes = 517;

// The UTF-8 file name as an entry name: each character in code page 437, "_"
// for one outside it, every "\" turned into "/". kZipBadArgument for an empty
// name, text that is not UTF-8, a name over 517 bytes, and a name that would
// leave the folder it is extracted to (a leading "/" or a ".." part).
ZipResult MakeEntryName(std::string_view utf8, std::string* name);

// True when the entry is stored rather than deflated: its name ends in one of
// the suffixes of already compressed formats (case ignored), counted from
// the name's last ".".
bool IsStoredName(std::string_view name);

}  // namespace vespren
