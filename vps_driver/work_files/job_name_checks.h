// The checks a base job name passes before a job runs: characters that may
// not stand in a file name, and the length of the job file name the merge
// plug-in composes from it.
#pragma once

#include <cstdint>

namespace vespren {

// The job file name the merge plug-in composes may have this many characters.
inline constexpr int32_t kJobFileNameLimit = 128;

// True when every byte of the PString may stand in a file name; otherwise
// false and `detail` (a 256-byte PString, may be null) the first refused
// character. Refused: codes 0-31, blank ! " % & ' * . / : < > ? \ ^ | ~.
bool CheckJobNameCharacters(const uint8_t* name, uint8_t* detail);

// Asks the merge plug-in (538) for the job file name composed of "VPS", the
// number and the name; true when it has at most `limit` characters.
// Otherwise false and `detail` (may be null) the decimal text of the base
// name's allowed length: name bytes + limit - composed bytes. Without an
// answer the base name itself is measured.
bool CheckJobNameLength(const uint8_t* name, int32_t number, int32_t limit, uint8_t* detail);

}  // namespace vespren
