// Plenwise's module entry: the optimise request (571), the read-back of a
// replacement frame's record (574) and the accepted no-op 578.
#pragma once

#include "common/module_records.h"

namespace plenwise {

inline constexpr int32_t kOptimiseOpcode = 571;
inline constexpr int32_t kReadReplacedBoundsOpcode = 574;
inline constexpr int32_t kAcceptedOpcode = 578;

inline constexpr const char* kOptimizeSequenceFailedKey = "0x11b800kPLNWErrorOptimizeSequenceFailed";
// The sequence's name key, spelled as the string table has it.
inline constexpr const char* kOptimizeSequenceNameKey = "0x11b800kPLNWptimizeSequenceStringKey";

// Status 0 for the three opcodes above, -1 for any other (reply untouched).
void ExecuteOptimiserOpcode(ParameterBlock* block);

// Copies the request's settings into the run state, then runs the document
// pass inside one command sequence. R[0]: 0, -1 (no request, no document, no
// sequence), 1 or a host error code from the pass.
void RunOptimise(ReplyRecord* reply, const ParamRecord* params);

}  // namespace plenwise
