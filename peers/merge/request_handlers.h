// The driver's requests the merge plug-in answers, one handler per opcode.
#pragma once

#include "common/module_records.h"
#include "merge_session.h"

namespace kvn_merge {

// Records the request and runs its handler (status 0); a request the merge
// plug-in does not take gets status -1, as from a plug-in that lacks it.
void HandleRequest(MergeSession& session, ParameterBlock& block);

}  // namespace kvn_merge
