// The optimiser's questions to the merge plug-in: whether to stop (59), and
// of one page item whether it is marked (548), variable (1406) and what kind
// of merge content it is (1278).
#pragma once

#include "common/module_records.h"
#include "merge_session.h"

namespace kvn_merge {

// True when the block was one of the four (then answered: status 0, R[0] 0).
bool HandleItemQuestion(MergeSession& session, ParameterBlock& block);

}  // namespace kvn_merge
