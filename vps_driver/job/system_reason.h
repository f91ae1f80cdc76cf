// The system's reason for a failed file or print step, added to the message
// that reports it, so that a full disk reads differently from a folder the
// server may not write.
#pragma once

#include <cstdint>
#include <string_view>

namespace vespren {

// Appends " (" + the system's text for `osError` + ")" to the PString
// `text` (a field of 256 bytes), as much as fits; nothing for 0 or for the
// file layer's end-of-file and missing-file numbers, which are no reasons.
void AppendSystemReason(uint8_t* text, int osError);
// The same with a reason in words (the print system's); nothing when empty.
void AppendReason(uint8_t* text, std::string_view reason);

}  // namespace vespren
