// The pass and the end of a job. The steps that start a job and work through
// its batches are in job_start and job_batches; the pass decides which runs
// next and where the job waits.
#include "job/job_state_machine.h"

#include "common/host_ui.h"
#include "common/memory_runtime.h"
#include "common/message_table.h"
#include "common/text_conversion.h"
#include "imposition/imposition_call.h"
#include "job/driver_job.h"
#include "messages/driver_message.h"
#include "settings/driver_settings.h"
#include "work_files/element_names.h"
#include "host/cmd_utils.h"
#include "job/job_batches.h"
#include "job/job_holdings.h"
#include "job/job_start.h"
#include "page_pass/element_export.h"
#include "page_pass/postscript_insertion.h"
#include "job/job_tables.h"
#include "messages/outbound_messages.h"

namespace vespren {
namespace {

// The report view of an interactive job: dialog resource 259, kind 1.
constexpr int32_t kReportDialogResource = 259;
constexpr int32_t kReportDialogKind = 1;
// Percent that tells the progress display the job is over.
constexpr int32_t kProgressDone = -1;
// Message-table entries the pass shows.
constexpr int32_t kStartMessage = 49;
constexpr int32_t kWorkingMessage = 17;

// Where the pass goes after 42 or 43: close an open merge document first;
// skip 534 when the job's first 530 never completed.
void EndTail(DriverJob& job) {
    if (job.documentOpen != 0) {
        job.resumeState = kFinish;
        job.jobState = kEndSequence;
    } else if (job.setupPending != 0) {
        job.jobState = kReport;
    } else {
        job.jobState = kFinish;
    }
}

// The job's element placements go without their files (a later job file of
// the same job would never come); pictures stay for the clean-up.
void FailJob(DriverJob& job) {
    ReleaseElementTable(false);
    ResetPictureUseCounts();
    ReleasePageTable();
    job.jobEndTime = CurrentTime32();
}

// Interactive jobs show their report in the report view; on a server, where
// no view opens, the report goes to the merge plug-in as for any other job.
void ShowJobReport(DriverJob& job) {
    if (job.reportViewOpen != 0) return;
    if (job.Interactive() && OpenPluginDialog(kReportDialogResource, kReportDialogKind) == 1) {
        job.reportViewOpen = 1;
        return;
    }
    BuildAndSendJobReport();
    job.jobState = kCleanUp;
}

void EndJob(DriverJob& job) {
    ResetElementFileCounter();
    const VpsSettings& vps = Settings().vps;
    ReleasePictureTable(vps.createZipContainer != 0 || vps.elementTypeIndex == kInlineElements);
    FreeFontList(job, true);
    RestoreExportPrefs();
    DropPostScriptFrames();
    // A page pass that a cancel stopped never reached its accounting (35).
    FreePassPages(job);
    FreeReportLists(job);
    FreeJobPaths(job);
    ClearNextJobNaming(job);
    job.plannedRanges.Clear();
    job.rangeCursor = 0;
}

// One step of the pass; false ends the pass.
bool Step(DriverJob& job) {
    switch (job.jobState) {
        case kSetUp:
            StartJobSetup();
            // The options panel of an interactive job keeps it in state 2.
            if (job.jobState == kSetUp) return false;
            if (job.jobState == kStartJob) RunImposition();
            return true;
        case kStartOutput:
            job.jobState = kWaitForStart;
            job.resumeState = kOpenFirst;
            ShowProgress(kStartMessage, 0);
            SendStartOutput();
            return false;
        case kStartJob:
            StartJob();
            return true;
        case kOpenFirst:
            job.jobState = kWaitForOpen;
            job.resumeState = kCloseFirst;
            SendOpenDocument(1);
            return false;
        case kCloseFirst:
            job.jobState = kWaitForClose;
            job.resumeState = kOpenForFonts;
            SendCloseDocument();
            return false;
        case kOpenForFonts:
            job.jobState = kWaitForReopen;
            job.resumeState = (job.downloadFonts != 0 && job.fontsPerMerge == 0) ? kFontsOnce : kOptimise;
            SendReopenDocument();
            return false;
        case kFontsOnce:
            job.jobState = kWaitForFonts;
            job.resumeState = kOptimise;
            ShowProgress(kWorkingMessage, 0);
            SendFontList(job.elementFolder, &job.fontListHead, &job.fontCount);
            return false;
        case kOptimise:
            RunOptimiserStep();
            return true;
        case kOpenSecond:
            job.jobState = kWaitForOpen;
            job.resumeState = kCloseSecond;
            SendOpenDocument(0);
            return false;
        case kCloseSecond:
            job.jobState = kWaitForClose;
            job.resumeState = kNextBatch;
            SendCloseDocument();
            return false;
        case kNextBatch:
            RunRangeStep();
            return true;
        case kReopen:
            job.jobState = kWaitForReopen;
            job.resumeState = kMerge;
            SendReopenDocument();
            return false;
        case kMerge:
            MergeBatch();
            return true;
        case kFontsPerMerge:
            job.jobState = kWaitForFonts;
            job.resumeState = kPageSets;
            SendFontList(job.elementFolder, &job.fontListHead, &job.fontCount);
            return true;
        case kPageSets:
            RunPageSetStep();
            return true;
        case kPagePass:
            ExportPassPages();
            return true;
        case kBatchAccounting:
            RunBatchAccounting();
            return true;
        case kRollBack:
            if (job.mergeSequence != nullptr) {
                host::CmdUtils::RollBackCommandSequence(job.mergeSequence);
                host::CmdUtils::EndCommandSequence(job.mergeSequence);
                job.mergeSequence = nullptr;
            }
            SendRestoreTemplate();
            job.jobState = job.resumeState;
            return true;
        case kEndSequence:
            job.jobState = kWaitForEndClose;
            if (job.mergeSequence != nullptr) {
                host::CmdUtils::EndCommandSequence(job.mergeSequence);
                job.mergeSequence = nullptr;
            }
            SendCloseDocument();
            return false;
        case kFinish:
            job.jobState = kWaitForFinish;
            job.resumeState = kReport;
            SendFinishOutput();
            return false;
        case kReport:
            ShowJobReport(job);
            return false;
        case kNormalEnd:
            ShowProgress(0, kProgressDone);
            job.normalEndBegun = 1;
            // A job that wrote no job file has no end time yet; the report's
            // output time runs to now.
            if (job.jobEndTime == 0) job.jobEndTime = CurrentTime32();
            EndTail(job);
            return false;
        case kFailure:
            FailJob(job);
            ShowProgress(0, kProgressDone);
            job.jobFailed = 1;
            SendJobEvent(kJobFailedEvent);
            EndTail(job);
            return false;
        case kCleanUp:
            EndJob(job);
            job.jobState = kIdle;
            return true;
        default:
            // The waiting states.
            return false;
    }
}

}  // namespace

void ShowProgress(int32_t message, int32_t /*percent*/) {
    // A server shows no progress window: the text is looked up when the
    // message changes, not again for each page of the same step.
    static int32_t shown = 0;
    if (message == shown) return;
    shown = message;
    uint8_t text[256];
    GetMessageText(text, message);
    host::PMString discarded;
    PStringToPMString(discarded, text);
}

void RunJobStateMachine() {
    DriverJob& job = Job();
    for (;;) {
        // A cancel acts on a running job only: while idle there is no job to
        // end, and the last one's end sequence must not run twice.
        if (job.jobState != kIdle && job.jobState != kCleanUp && job.cancelRequested == 1 && job.jobFailed == 0 &&
            job.normalEndBegun == 0)
            job.jobState = kFailure;
        if (!Step(job)) return;
    }
}

}  // namespace vespren
