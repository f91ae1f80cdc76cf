// How long something took, as text: "1 hours, 1 seconds" in the job file's
// settings block (untranslated words) and in the job report (the words from
// the string table, singular for 1).
#pragma once

#include <cstdint>

namespace vespren {

// `out` is a 256-byte PString field; a difference of 0 gives the empty text, a negative
// one (a clock that went back) "0 seconds".
void ElapsedTimeText(int32_t startSeconds, int32_t endSeconds, uint8_t* out, bool translated);

}  // namespace vespren
