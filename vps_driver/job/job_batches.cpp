/*
 * Holds the batch steps of the job state machine. Each step reads and updates the single
 * DriverJob, sends its requests to the merge plug-in and picks the next step by setting jobState,
 * and sometimes resumeState. RunRangeStep loads the next planned range or goes on with the current
 * one. MergeBatch merges a batch inside an abortable command sequence. RunPageSetStep counts its
 * page sets and starts the page pass. ExportPassPages runs the pass and returns to resumeState.
 * RunBatchAccounting writes a job file when one is due and ends the batch. Failures set kFailure,
 * with an error line where the step writes one.
 */
#include "job/job_batches.h"

#include <cstring>

#include "common/export_settings.h"
#include "common/memory_runtime.h"
#include "common/message_table.h"
#include "common/path_block.h"
#include "common/pstring.h"
#include "messages/driver_message.h"
#include "settings/driver_settings.h"
#include "work_files/element_names.h"
#include "host/cmd_utils.h"
#include "job/job_holdings.h"
#include "job/job_state_machine.h"
#include "job_file/job_file.h"
#include "page_pass/document_queries.h"
#include "page_pass/element_decisions.h"
#include "messages/outbound_messages.h"
#include "status/status_channels.h"
#include "report/report_line.h"
#include "report/report_lists.h"

namespace vespren {
namespace {

// Message-table entries of the batch steps.
constexpr int32_t kFirstRecordMessage = 15;
constexpr int32_t kLastRecordMessage = 16;
constexpr int32_t kWorkingMessage = 17;
constexpr int32_t kRangeDoneMessage = 18;
constexpr int32_t kOptimiserFailedMessage = 47;

// Flags of a pass page: bit 0 omitted, bit 1 omitted for another reason.
constexpr int32_t kPageOmitted = 1;
constexpr int32_t kPageOmittedOther = 2;

// MergeBatch sends this twice: with 0 for the count it uses to show the first and last record,
// then with 1 for the merge itself. Bleeds go in the order top, left, bottom, right.
MergeRequest TheMergeRequest(const DriverJob& job, uint8_t merge) {
    const ExportOptions& options = JobExportOptions();
    MergeRequest request{};
    request.merge = merge;
    request.printOptimizationSwitch1 = job.printOptimizationSwitch1;
    request.reuseMovedPictures = job.reuseMovedPictures;
    request.bleeds[0] = options.bleedTop;
    request.bleeds[1] = options.bleedLeft;
    request.bleeds[2] = options.bleedBottom;
    request.bleeds[3] = options.bleedRight;
    request.paperWidth = job.paperWidth;
    request.paperHeight = job.paperHeight;
    return request;
}

// The job cannot go on: the reason goes to the report's errors, the job to
// the failure state.
void FailWithError(DriverJob& job, ReportLine& line) {
    const std::string_view text = line.Finish();
    // AppendReportLine adds its own TAB and CR.
    AppendReportLine(job.errorList, text.substr(1, text.size() - 2));
    job.jobState = kFailure;
}

void AddSkippedPageSetLine(DriverJob& job, const PageSetInfo& info) {
    ReportLine line;
    line.Append("Record ").Append(info.firstRecord);
    // A page set of one record reads "Record 12, in job ..."; one of several reads "Record 12 to
    // 14, in job ...".
    if (info.lastRecord != info.firstRecord) line.Append(" to ").Append(info.lastRecord);
    line.Append(", in job ").Append(PStrView(job.jobName)).Append(", contained ").Append(info.oversetTextBoxes);
    line.Append(" overset text boxes, ").Append(info.missingPictures).Append(" missing variable pictures, and ");
    line.Append(info.damagedPictures).Append(" damaged variable pictures.").Append(" Document was skipped.");
    const std::string_view text = line.Finish();
    AppendReportLine(job.errorList, text.substr(1, text.size() - 2));
}

// What the merge plug-in said it could not fill in the page set's records
// (a placeholder without a field, a picture file that is missing): the page
// set prints all the same, so each is a warning of the job.
void AddMergeNoteLines(DriverJob& job, const PageSetInfo& info) {
    // Each note is a length-prefixed string; empty ones add no line.
    for (const uint8_t* note : info.notes)
        if (note[0] != 0)
            AppendReportLine(job.warningList, std::string_view(reinterpret_cast<const char*>(note + 1), note[0]));
}

void AddOmittedPageLine(DriverJob& job) {
    ReportLine line;
    // StartPagePass has already counted this page, so the number is its 1-based place in the job
    // file.
    line.Append("Page ").Append(job.jobFilePages).Append(", in job ").Append(PStrView(job.jobName));
    line.Append(" was omitted.");
    const std::string_view text = line.Finish();
    AppendReportLine(job.warningList, text.substr(1, text.size() - 2));
}

// After a batch is used up: the merged pages count as written, and the
// document goes back to its template (36) or is closed and opened again (37).
void EndBatch(DriverJob& job, bool restart) {
    // The offset grows by the pages passed in this batch, and the batch cursor starts over.
    job.pageOffset += job.batchPassPages;
    job.batchPassPages = 0;
    job.batchCursor = 0;
    job.resumeState = kNextBatch;
    const bool rollBack = Settings().rollBackAfterBatch != 0;
    // Rolls back only when the setting is on and no restart is due; otherwise it goes to the
    // end-sequence step. Either way, resumeState leads on to the next batch.
    job.jobState = (rollBack && !restart) ? kRollBack : kEndSequence;
}

}  // namespace

int32_t Int32At(MemoryBlock block, int32_t index) {
    // A null block, or one shorter than (index+1)*4 bytes, gives 0; index 3 needs 16 bytes. memcpy
    // avoids an unaligned read.
    if (block == nullptr || static_cast<uint32_t>(index + 1) * sizeof(int32_t) > BlockSize(block)) return 0;
    int32_t value = 0;
    std::memcpy(&value, static_cast<const uint8_t*>(block) + static_cast<size_t>(index) * sizeof value, sizeof value);
    return value;
}

int32_t Int32Count(MemoryBlock block) {
    // Counts whole int32s only: a 10-byte block gives 2.
    return block == nullptr ? 0 : static_cast<int32_t>(BlockSize(block) / sizeof(int32_t));
}

int32_t PercentComplete(int32_t recordsMerged, int32_t recordsInJob) {
    // A job of no records counts as complete. The product is 64-bit, so 30,000,000 records times
    // 100 cannot overflow; 37 of 150 gives 24.
    if (recordsInJob <= 0) return 100;
    return static_cast<int32_t>(static_cast<int64_t>(recordsMerged) * 100 / recordsInJob);
}

void RunOptimiserStep() {
    DriverJob& job = Job();
    job.jobState = kOptimising;
    // Success goes on to resumeState, here kOpenSecond; a failed send shows a message, while an
    // abort fails without one.
    job.resumeState = kOpenSecond;
    ShowProgress(kWorkingMessage, 0);

    const ExportOptions& options = JobExportOptions();
    OptimiseRequest request{};
    request.downloadFonts = job.downloadFonts;
    // A PDF job cannot take the optimiser's EPS run file as an element: it
    // has the run file placed in the frame that replaces the run, so the
    // frame, exported as a PDF element, draws the run's artwork.
    request.optimiserOption = job.pdfElements != 0 ? 1 : job.optimiserOption;
    request.exportValue1 = static_cast<int16_t>(options.epsSetting1);
    request.exportValue2 = static_cast<int16_t>(options.epsSetting2);
    request.mode = job.optimiserMode;
    request.bleeds[0] = options.bleedTop;
    request.bleeds[1] = options.bleedLeft;
    request.bleeds[2] = options.bleedBottom;
    request.bleeds[3] = options.bleedRight;
    request.flattenerPreset = options.flattenerStyle;
    uint8_t aborted = 0;
    if (SendOptimise(request, &aborted) != 0) {
        uint8_t text[kPStringFieldSize];
        GetMessageText(text, kOptimiserFailedMessage);
        ShowDriverMessage(text, kOkButtonSet);
        job.jobState = kFailure;
        return;
    }
    if (aborted != 0) {
        job.jobState = kFailure;
        return;
    }
    // With perJobPrepare, output is prepared once here; otherwise MergeBatch prepares it at every
    // merge.
    if (job.perJobPrepare != 0) SendPrepareOutput(job.printOptimizationSwitch2, job.totalPageSets);
    job.jobState = job.resumeState;
}

void RunRangeStep() {
    DriverJob& job = Job();
    if (RangeUsedUp(job)) {
        if (job.rangeCursor < job.plannedRanges.Count()) {
            const RecordRange range = job.plannedRanges[job.rangeCursor];
            job.currentRecord = range.first;
            job.endRecord = range.end;
            job.jobFileFirstRecord = range.first;
            job.nextOutputRecord = range.first;
            // Range 11 to 21 with 2 records per page set gives 10 + 10*2 = 30, so records 10 to 30
            // are announced unless recordCap is lower. The sum is 64-bit so it cannot overflow.
            const int64_t upper =
                static_cast<int64_t>(range.first) - 1 + static_cast<int64_t>(range.end - range.first) * job.recordsPerPageSet;
            SendRecordRange(range.first - 1, upper < job.recordCap ? static_cast<int32_t>(upper) : job.recordCap);
            job.rangeCursor += 1;
            // An open document merges at once; a closed one is opened again first.
            job.jobState = job.documentOpen != 0 ? kMerge : kReopen;
        } else {
            // Every job file is written and delivered: a cancel read from a
            // channel below would only replay the end as a failure.
            job.jobState = kNormalEnd;
            job.normalEndBegun = 1;
        }
    } else {
        job.jobState = job.documentOpen != 0 ? kMerge : kReopen;
    }
    ShowProgress(RangeUsedUp(job) ? kRangeDoneMessage : kWorkingMessage, 0);
    job.percentComplete = PercentComplete(job.recordsMerged, job.recordsInJob);

    // Each status channel gets cancelRequested by pointer and may set it.
    WriteSessionState();
    ReadSessionCommand(&job.cancelRequested);
    PostStatusJson(&job.cancelRequested);
}

void MergeBatch() {
    DriverJob& job = Job();
    job.mergeSequence = host::CmdUtils::BeginAbortableCmdSeq();
    if (job.perJobPrepare == 0) SendPrepareOutput(job.printOptimizationSwitch2, job.totalPageSets);

    int32_t counted = 0;
    SendMergeRecords(TheMergeRequest(job, 0), &counted);
    int32_t first = job.currentRecord;
    // Current record 11 with 5 counted gives 11 to 15. Both are passed by pointer, so the progress
    // shows whatever SendRecordNumbers leaves.
    int32_t last = job.currentRecord + counted - 1;
    SendRecordNumbers(&first, &last);
    ShowProgress(kFirstRecordMessage, first);
    ShowProgress(kLastRecordMessage, last);

    // Taken before the call that merges.
    job.mergedPageCount = GetDocumentPageCount();
    int32_t merged = 0;
    if (SendMergeRecords(TheMergeRequest(job, 1), &merged) != 0) {
        job.jobState = kFailure;
        return;
    }
    if (merged <= 0 && !RangeUsedUp(job)) {
        // Nothing merged while records remain: merging again would take
        // nothing again, for ever.
        ReportLine line;
        line.Append("Record ").Append(job.currentRecord).Append(" to ").Append(job.endRecord - 1);
        line.Append(", in job ").Append(PStrView(job.jobName)).Append(", could not be merged: the merge took no records.");
        FailWithError(job, line);
        return;
    }
    job.currentRecord += merged;
    job.recordsMerged += merged;
    job.batchCursor = 0;
    // The fonts-per-merge step runs only when fonts are downloaded and sent per merge.
    job.jobState = (job.downloadFonts != 0 && job.fontsPerMerge != 0) ? kFontsPerMerge : kPageSets;
}

void RunPageSetStep() {
    DriverJob& job = Job();
    // The room left in the job file is pageSetsPerJob minus those already written: 100 per job
    // with 70 written asks for at most 30.
    SendBatchPageSets(job.batchCursor, job.pageSetsPerJob - job.jobFilePageSets, &job.batchPageSets,
                      &job.passPageSets, &job.passCredit);
    // In this mode, the job file's size follows each batch.
    if (Settings().pageSetMode == kPageSetsAdjustAutomatically) job.pageSetsPerJob = job.batchPageSets;

    for (int32_t i = job.batchCursor; i < job.batchCursor + job.passPageSets; ++i) {
        PageSetInfo info{};
        SendPageSetInfo(i, &info);
        SendRecordNumbers(&info.firstRecord, &info.lastRecord);
        AddMergeNoteLines(job, info);
        const bool problems = info.oversetTextBoxes != 0 || info.missingPictures != 0 || info.damagedPictures != 0;
        // A page set with problems is omitted only when it is also flagged as skipped; problems
        // without the flag still count as printed.
        if (problems && info.skipped != 0) {
            job.pageSetsOmitted += 1;
            SendJobEvent(kPageSetSkippedEvent);
            AddSkippedPageSetLine(job, info);
        } else {
            job.pageSetsPrinted += 1;
        }
    }

    // In merge mode 1 the output record advances recordsPerPageSet per page set, otherwise one.
    // From 11, 3 page sets of 2 give 17, capped at currentRecord.
    const int64_t perPageSet = job.mergeMode == 1 ? job.recordsPerPageSet : 1;
    const int64_t next = job.nextOutputRecord + static_cast<int64_t>(job.passPageSets) * perPageSet;
    job.nextOutputRecord = next < job.currentRecord ? static_cast<int32_t>(next) : job.currentRecord;

    // passDone starts at 0; ExportPassPages adds the credit only after a successful pass.
    job.passDone = 0;
    job.jobState = kPagePass;
    job.resumeState = kBatchAccounting;
    // Called here, so the pass pages exist before the kPagePass step runs.
    StartPagePass();
}

void StartPagePass() {
    DriverJob& job = Job();
    // The blocks of the previous pass are freed before new ones are requested.
    FreePassPages(job);
    SendPassPages(job.batchCursor, job.passPageSets, &job.passPages, &job.passPageFlags);

    const int32_t count = Int32Count(job.passPages);
    job.batchPassPages += count;
    int32_t firstPrinted = -1;
    for (int32_t i = 0; i < count; ++i) {
        job.jobFilePages += 1;
        const int32_t flags = Int32At(job.passPageFlags, i);
        // Only bit 0 without bit 1 counts as omitted by rule and gets a warning; a printed page
        // has neither bit.
        if ((flags & kPageOmitted) != 0 && (flags & kPageOmittedOther) == 0) {
            AddOmittedPageLine(job);
            job.jobFilePagesOmitted += 1;
            job.pagesOmittedByRule += 1;
            SendJobEvent(kPageOmittedByRuleEvent);
        }
        if (firstPrinted < 0 && (flags & (kPageOmitted | kPageOmittedOther)) == 0) firstPrinted = i;
    }

    // The name is taken at each job file's first pass, or at every pass in the fixed-thousand
    // mode. It is freed first, so a pass with no printed page leaves no name.
    if (job.jobFilePageSets == 0 || Settings().pageSetMode == kPageSetsFixedThousand) {
        FreePath(&job.firstPageName);
        if (firstPrinted >= 0) {
            SendPageName(Int32At(job.passPages, firstPrinted), &job.firstPageName);
            CleanJobFileName(&job.firstPageName);
        }
    }
}

void ExportPassPages() {
    DriverJob& job = Job();
    if (!RunPagePass()) {
        job.jobState = kFailure;
        return;
    }
    job.passDone += job.passCredit;
    job.jobState = job.resumeState;
}

void RunBatchAccounting() {
    DriverJob& job = Job();
    FreePassPages(job);
    job.jobFilePageSets += job.passDone;

    // A job file is due when it is full, for example 100 of 100, or when the batch's page sets are
    // all passed and the range is used up.
    const bool due = job.jobFilePageSets >= job.pageSetsPerJob ||
                     (job.batchCursor + job.passDone >= job.batchPageSets && RangeUsedUp(job));
    if (!due) {
        EndBatch(job, false);
        return;
    }

    ProduceJobFile();
    // A cancel during the job file fails the job before any counter is reset.
    if (job.cancelRequested != 0) {
        job.jobState = kFailure;
        return;
    }
    // The job file's counters start over, and the cursor moves past this pass's page sets.
    job.pageSetsSinceRestart += job.jobFilePageSets;
    job.jobFilePageSets = 0;
    job.jobFilePages = 0;
    job.jobFilePagesOmitted = 0;
    job.batchCursor += job.passPageSets;

    if (job.batchCursor < job.batchPageSets) {
        if (job.passPageSets <= 0) {
            // The pass took no page set, so the next would take none either.
            ReportLine line;
            line.Append("Page sets of job ").Append(PStrView(job.jobName));
            line.Append(" could not be written: the merged batch gave no page sets to write.");
            FailWithError(job, line);
            return;
        }
        // Page sets remain in this batch, so another pass runs on them.
        job.jobState = kPageSets;
        return;
    }
    // The document is closed and opened again after `restartAfter` page sets
    // (only where it would otherwise stay open).
    bool restart = false;
    if (Settings().rollBackAfterBatch != 0 && job.restartAfter != 0 && job.pageSetsSinceRestart >= job.restartAfter) {
        job.pageSetsSinceRestart = 0;
        // With restartAfter 500, the document restarts after 500 page sets and the count starts
        // over.
        restart = true;
    }
    EndBatch(job, restart);
}

}  // namespace vespren
