// The driver's questions about single items during its page pass: the
// merge's pictures (575, 587) and the document's PostScript frames (588,
// 589); and the test hook that cancels from inside a chosen request.
#pragma once

#include "common/module_records.h"
#include "merge_session.h"

namespace kvn_merge {

// Answers 575, 587, 588 and 589; false for any other opcode.
bool HandlePictureRequest(MergeSession& session, ParameterBlock& block);

// After a request's answer, still inside it: the job's cancel hook sends
// 307 with its cancel byte when this is the chosen request of its opcode.
void AfterRequest(MergeSession& session, const ParameterBlock& block);

}  // namespace kvn_merge
