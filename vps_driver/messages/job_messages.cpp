// The job's own messages: 306 starts a job, 307 reports its status (and may
// cancel it or ask for a pass at once), 402 tells the driver that an awaited
// step is complete.
#include <cstddef>
#include <cstring>
#include <string>

#include "job/driver_job.h"
#include "host/host_runtime.h"
#include "host/idle_task.h"
#include "host/session.h"
#include "messages/inbound_messages.h"
#include "job/job_holdings.h"
#include "job/job_state_machine.h"
#include "messages/outbound_messages.h"

namespace vespren {
namespace {

// The driver's idle task on the session; 307's immediate pass goes through it
// so that its re-entry guard applies.
constexpr host::PMIID kIdleTaskInterface{0x10FD01};

#pragma pack(push, 1)
// 306's inputs in the ReplyRecord.
struct StartJobReply {
    int32_t result;
    uint8_t unused4[92];
    DocumentRef documentRef;
    int32_t currentRecord;
    int32_t endRecord;
    int32_t recordsPerPageSet;
    int32_t mergeMode;
    uint8_t keptByte128;
    uint8_t unused129[3];
    int32_t keptValue132;
    int32_t recordCap;
    int32_t totalPageSets;
    uint8_t perJobPrepare;
    uint8_t unused145[19];
    uint8_t automated;
    uint8_t showDialogs;
    uint8_t progressFlag;
    uint8_t echoFlag;
    host::IDFile* statusFile;
    int32_t statusFileInterval;
    uint8_t unused180[4];
    host::IDFile* commandFile;
    int32_t commandFileInterval;
    uint8_t unused196[4];
    host::PMString* statusUrl;
    int32_t statusUrlInterval;
    uint8_t unused212[4];
    host::PMString* jobText;
    int32_t restartAfter;
    uint8_t unused228[132];
    int32_t senderCode;
    uint8_t reserved[4];
};

// 402's answer in the ReplyRecord.
struct StepCompletionReply {
    int32_t error;
    int32_t event;   // the opcode of the completed step
    uint8_t aborted;
    uint8_t unused9[359];
};
#pragma pack(pop)

static_assert(sizeof(StartJobReply) == sizeof(ReplyRecord));
static_assert(offsetof(StartJobReply, documentRef) == 96);
static_assert(offsetof(StartJobReply, currentRecord) == 112);
static_assert(offsetof(StartJobReply, endRecord) == 116);
static_assert(offsetof(StartJobReply, recordsPerPageSet) == 120);
static_assert(offsetof(StartJobReply, mergeMode) == 124);
static_assert(offsetof(StartJobReply, keptByte128) == 128);
static_assert(offsetof(StartJobReply, keptValue132) == 132);
static_assert(offsetof(StartJobReply, recordCap) == 136);
static_assert(offsetof(StartJobReply, totalPageSets) == 140);
static_assert(offsetof(StartJobReply, perJobPrepare) == 144);
static_assert(offsetof(StartJobReply, automated) == 164);
static_assert(offsetof(StartJobReply, showDialogs) == 165);
static_assert(offsetof(StartJobReply, progressFlag) == 166);
static_assert(offsetof(StartJobReply, echoFlag) == 167);
static_assert(offsetof(StartJobReply, statusFile) == 168);
static_assert(offsetof(StartJobReply, statusFileInterval) == 176);
static_assert(offsetof(StartJobReply, commandFile) == 184);
static_assert(offsetof(StartJobReply, commandFileInterval) == 192);
static_assert(offsetof(StartJobReply, statusUrl) == 200);
static_assert(offsetof(StartJobReply, statusUrlInterval) == 208);
static_assert(offsetof(StartJobReply, jobText) == 216);
static_assert(offsetof(StartJobReply, restartAfter) == 224);
static_assert(offsetof(StartJobReply, senderCode) == 360);
static_assert(sizeof(StepCompletionReply) == sizeof(ReplyRecord));
static_assert(offsetof(StepCompletionReply, event) == 4);
static_assert(offsetof(StepCompletionReply, aborted) == 8);

template <class T>
T* PointerArg(const ParamRecord* params, size_t offset) {
    return static_cast<T*>(params->pointers[(offset - 584) / 8]);
}

void RunImmediatePass() {
    host::InterfacePtr<host::IIdleTask> idleTask(host::GetExecutionContextSession(), kIdleTaskInterface);
    if (idleTask) idleTask->RunTask(0, nullptr);
}

// The answer rule of the awaited steps.
void ApplyAnswerRule(DriverJob& job, int32_t error) { job.jobState = error != 0 ? kFailure : job.resumeState; }

// The request a state waits for, 0 for a state that waits for none. Only that
// request's 402 moves the job: 573 is never waited for, and an answer that
// comes late or twice would otherwise take the job past steps it never took
// (a close never sent, a merge sequence never ended).
int32_t AwaitedOpcode(int32_t state) {
    switch (state) {
        case kWaitForAcceptance: return kAcceptJobOpcode;
        case kWaitForStart: return kStartOutputOpcode;
        case kWaitForFonts: return kFontListOpcode;
        case kOptimising: return kOptimiseOpcode;
        case kWaitForOpen: return kOpenDocumentOpcode;
        case kWaitForClose:
        case kWaitForEndClose: return kCloseDocumentOpcode;
        case kWaitForReopen: return kReopenDocumentOpcode;
        case kWaitForFinish: return kFinishOutputOpcode;
        default: return 0;
    }
}

}  // namespace

void HandleStartJob(const ReplyRecord* reply, const ParamRecord* params) {
    if (reply == nullptr) return;
    StartJobReply in;
    std::memcpy(&in, reply, sizeof in);
    DriverJob& job = Job();
    // A job still running is abandoned: what it holds goes back first.
    ReleaseAbandonedJob(job);

    job.documentRef = in.documentRef;
    job.currentRecord = in.currentRecord;
    job.endRecord = in.endRecord;
    job.recordsPerPageSet = in.recordsPerPageSet;
    job.mergeMode = in.mergeMode;
    job.keptByte128 = in.keptByte128;
    job.keptValue132 = in.keptValue132;
    job.recordCap = in.recordCap;
    job.totalPageSets = in.totalPageSets;
    job.perJobPrepare = in.perJobPrepare;
    job.automated = in.automated;
    job.showDialogs = in.showDialogs;
    job.progressFlag = in.progressFlag;
    job.echoFlag = in.echoFlag;
    job.statusFile = in.statusFile;
    job.statusFileInterval = in.statusFileInterval;
    job.commandFile = in.commandFile;
    job.commandFileInterval = in.commandFileInterval;
    job.commandFileRefusalShown = 0;
    job.statusUrl = in.statusUrl;
    job.statusUrlInterval = in.statusUrlInterval;
    if (in.jobText != nullptr && in.jobText != &job.jobText) job.jobText = *in.jobText;
    job.restartAfter = in.restartAfter;
    if (params != nullptr) std::memcpy(job.keptParams, params->longs, sizeof job.keptParams);

    job.percentComplete = 0;
    job.pageSetsOmitted = 0;
    job.pageSetsPrinted = 0;
    job.pagesOmittedByRule = 0;
    job.reportViewOpen = 0;
    job.setupPanelOpen = 0;
    // The new job can be cancelled from its first state on.
    job.normalEndBegun = 0;
    job.jobState = kWaitForAcceptance;
    job.resumeState = kSetUp;
    SendAcceptJob();
}

void HandleJobStatus(const ParamRecord* params) {
    if (params == nullptr) return;
    DriverJob& job = Job();
    // A cancel while no job runs is ignored: kept, it would end the next job
    // before it started. So is one after a job's normal end began: every job
    // file is complete, and cancelling would only replay the end as a failure.
    if (const auto* cancel = PointerArg<const uint8_t>(params, 632);
        cancel != nullptr && job.jobState != kIdle && job.normalEndBegun == 0)
        job.cancelRequested |= *cancel;
    if (const auto* runNow = PointerArg<const uint8_t>(params, 640)) job.runNow = *runNow;
    if (job.runNow != 0) RunImmediatePass();
    if (auto* busy = PointerArg<uint8_t>(params, 584)) *busy = job.jobState != kIdle ? 1 : 0;
    if (auto* zero = PointerArg<int32_t>(params, 592)) *zero = 0;
    if (auto* percent = PointerArg<int32_t>(params, 600)) *percent = job.percentComplete;
    if (auto* omitted = PointerArg<int32_t>(params, 608)) *omitted = job.pageSetsOmitted;
    if (auto* printed = PointerArg<int32_t>(params, 616)) *printed = job.pageSetsPrinted;
    if (auto* byRule = PointerArg<int32_t>(params, 624)) *byRule = job.pagesOmittedByRule;
}

void HandleStepCompletion(const ReplyRecord* reply) {
    if (reply == nullptr) return;
    StepCompletionReply in;
    std::memcpy(&in, reply, sizeof in);
    DriverJob& job = Job();
    const int32_t awaited = AwaitedOpcode(job.jobState);
    if (awaited == 0 || in.event != awaited) {
        host::TraceEvent("driver", "step completion " + std::to_string(in.event) + " changes nothing: the job " +
                                       (awaited == 0 ? std::string("waits for no request")
                                                     : "waits for " + std::to_string(awaited)) +
                                       " in state " + std::to_string(job.jobState));
        return;
    }
    switch (in.event) {
        case kOpenDocumentOpcode:
            if (in.error == 0) {
                job.setupPending = 0;
                job.documentOpen = 1;
            }
            ApplyAnswerRule(job, in.error);
            return;
        case kReopenDocumentOpcode:
            if (in.error == 0) job.documentOpen = 1;
            ApplyAnswerRule(job, in.error);
            return;
        case kCloseDocumentOpcode:
            if (in.error == 0) job.documentOpen = 0;
            ApplyAnswerRule(job, in.error);
            return;
        case kAcceptJobOpcode:
            FreeSetupHandles(job);
            job.jobState = (in.error != 0 || in.aborted != 0) ? kIdle : job.resumeState;
            return;
        default:
            // 533, 534, 571 and 572.
            ApplyAnswerRule(job, in.error);
            return;
    }
}

}  // namespace vespren
