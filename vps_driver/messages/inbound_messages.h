// What the merge plug-in sends the driver through its module interface:
// start a job (306), its status (307), are you there (401), a step is
// complete (402), and the options and naming of the next job (1215, 1245,
// 1247, 1249).
#pragma once

#include <cstdint>

#include "common/module_records.h"

namespace vespren {

enum InboundOpcode : int32_t {
    kStartJobOpcode = 306,
    kJobStatusOpcode = 307,
    kDriverCheckOpcode = 401,
    kStepCompletionOpcode = 402,
    kPpmlOptionsOpcode = 1215,
    kVpsOptionsOpcode = 1245,
    kNamingOptionsOpcode = 1247,
    kNamingOptionsWithCacheOpcode = 1249,
};

// Status 0, then the opcode's work; an unknown opcode gets status -1 and
// nothing else is touched.
void HandleDriverMessage(ParameterBlock* block);

void HandleStartJob(const ReplyRecord* reply, const ParamRecord* params);
void HandleJobStatus(const ParamRecord* params);
void HandleStepCompletion(const ReplyRecord* reply);
// The options messages answer 0 in the ReplyRecord's result.
int16_t HandlePpmlOptions(const ParamRecord* params);
int16_t HandleVpsOptions(const ParamRecord* params);
int16_t HandleNamingOptions(const ParamRecord* params, bool withCacheAndResolution);

}  // namespace vespren
