// The driver's requests about a running job (504, 530-532, 538-547, 572,
// 575-589, 621, 1252, 1253): answered from the merge engine's batch.
#pragma once

#include "common/module_records.h"
#include "merge_session.h"

namespace kvn_merge {

// Answers the request when it is one of the job's; false for any other opcode.
bool HandleJobRequest(MergeSession& session, ParameterBlock& block);

}  // namespace kvn_merge
