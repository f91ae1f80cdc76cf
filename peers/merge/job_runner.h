// Starting a loaded job: the options message (1247), then 306; and the
// status question (307) the merge plug-in asks while the job runs.
#pragma once

#include <string>

#include "host/uid.h"
#include "kvn/merge_control.h"
#include "merge_session.h"

namespace kvn_merge {

bool LoadJob(MergeSession& session, const std::string& jobFile, std::string& error);
int32_t StartJob(MergeSession& session, const host::UIDRef& document, std::string& error);
kvn::JobStatus QueryJobStatus(MergeSession& session, bool cancel);

}  // namespace kvn_merge
