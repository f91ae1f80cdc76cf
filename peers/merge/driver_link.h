// The merge plug-in's messages to the output driver, and the 402 completions
// it owes for the driver's awaited requests.
#pragma once

#include <cstdint>

#include "common/module_records.h"
#include "merge_session.h"

namespace kvn_merge {

// Hands the block to the driver's module interface: 0, or -1 without a
// driver. When the outermost such message returns, the completions owed
// after return are delivered.
int32_t SendToDriver(MergeSession& session, ParameterBlock* block);

// Sends 402 for `event`; -1 without a driver.
int32_t SendCompletion(MergeSession& session, int32_t event, kvn::CompletionAnswer answer);

// An awaited request arrived: its completion is owed, delivered as the
// session's delivery mode says.
void OweCompletion(MergeSession& session, int32_t event);

// Delivers every owed completion, oldest first.
void DeliverPendingCompletions(MergeSession& session);

}  // namespace kvn_merge
