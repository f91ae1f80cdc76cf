#include "job/job_start.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/export_settings.h"
#include "common/host_ui.h"
#include "common/memory_runtime.h"
#include "common/message_table.h"
#include "common/path_block.h"
#include "common/prefs_file.h"
#include "common/pstring.h"
#include "report/points_text.h"
#include "report/report_lists.h"
#include "common/text_conversion.h"
#include "common/text_template.h"
#include "messages/driver_message.h"
#include "settings/driver_settings.h"
#include "work_files/element_names.h"
#include "host/alert.h"
#include "job_file/job_file_names.h"
#include "work_files/job_files.h"
#include "imposition/imposition_call.h"
#include "job/job_holdings.h"
#include "work_files/job_name_checks.h"
#include "job/job_state_machine.h"
#include "page_pass/document_queries.h"
#include "page_pass/element_export.h"
#include "page_pass/postscript_insertion.h"
#include "job/job_tables.h"
#include "work_files/work_folder.h"

namespace vespren {
namespace {

// The options panel that takes over an interactive job's set-up.
constexpr int32_t kOptionsPanel = 0x10FE00;
constexpr int32_t kOptionsPanelWidget = 0x10FE00;
constexpr int32_t kOptionsPanelValue = 0x10FD02;
constexpr int32_t kOptionsPanelState = 0x10FE0F;

// Message-table entries of the job initialisation.
constexpr int32_t kForbiddenCharacterMessage = 20;
constexpr int32_t kJobNameTooLongMessage = 35;
constexpr const char* kFolderNotWritableKey = "0x10FD00kTGPDMsgStr62Key";
constexpr const char* kNoFolderText =
    "The job has no folder for its files: neither a job folder nor the merge plug-in's work folder is set.";
constexpr const char* kNoLastingFolderText =
    "The job has no folder for its files that outlives the run: it names no job folder and its document has no "
    "folder, so they would be left in the merge plug-in's work folder, which is deleted when the run ends. Give the "
    "job a job folder, or a destination folder or printer for its files.";
// ^1 and ^2: the page's width and height as the settings show lengths.
constexpr const char* kPageTooLargeText =
    "The document's page size, ^1 x ^2, is too large for a job file: each side with its bleeds must stay under "
    "32768 pts.";

// Page sets per job file when the count is not known: more than a job can hold.
constexpr int32_t kNoPageSetLimit = INT32_MAX;

constexpr int32_t kElementFormatPdf = 2;
constexpr int32_t kLineFeedCrLf = 2;
constexpr int32_t kLineFeedLf = 3;

// A message-table entry with ^1 filled, shown and sent to the merge plug-in.
void ShowMessageWith(int32_t message, const uint8_t* detail) {
    uint8_t text[kPStringFieldSize];
    GetMessageText(text, message);
    SubstituteMessageParams(text, detail);
    ShowDriverMessage(text, kOkButtonSet);
}

void AlertFolderNotWritable(const char* folder, int16_t osError) {
    host::PMString text(kFolderNotWritableKey, true);
    text.Translate();
    host::PMString path;
    UTF8PathToPMString(&path, folder != nullptr ? folder : "");
    uint8_t number[kPStringFieldSize];
    PStrFromLong(osError, number);
    host::PMString error;
    PStringToPMString(error, number);
    SubstitutePMStringParams(text, &path, &error);
    text.SetTranslatable(false);
    host::CAlert::ErrorAlert(text);
}

void TakeSettingsSnapshot(DriverJob& job) {
    const DriverSettings& settings = Settings();
    const VpsSettings& vps = settings.vps;
    const bool optimise = vps.printOptimization != 0;

    PStrCopy(job.presetName, settings.vpsPresetName);
    job.pageWidth = 0;
    job.pageHeight = 0;
    GetDocumentPageSize(&job.pageWidth, &job.pageHeight);
    job.paperWidth = vps.paperWidth;
    job.paperHeight = vps.paperHeight;
    job.duplexIndex = vps.duplexIndex;
    job.optimiserMode = vps.enablePlenwise != 0 ? vps.optimiserMode - 1 : 0;
    job.printOptimizationSwitch1 = optimise && vps.printOptimizationSwitch1 != 0 ? 1 : 0;
    job.printOptimizationSwitch2 = optimise && vps.printOptimizationSwitch2 != 0 ? 1 : 0;
    job.reuseMovedPictures = optimise && vps.reuseMovedPictures != 0 ? 1 : 0;
    job.downloadFonts = vps.downloadFonts;
    job.fontsPerMerge = vps.fontsPerMerge;
    job.optimiserOption = vps.optimiserOption;

    ExportOptions& options = JobExportOptions();
    options.pdf = vps.elementFormatIndex == kElementFormatPdf;
    options.flagA = (vps.elementOpiIndex == 2 || vps.elementOpiIndex == 3) ? 1 : 0;
    options.flagB = vps.elementOpiIndex == 3 ? 1 : 0;
    options.bleedTop = vps.bleed;
    options.bleedLeft = vps.bleed;
    options.bleedBottom = vps.bleed;
    options.bleedRight = vps.bleed;
    options.epsSetting1 = vps.exportValue1;
    options.epsSetting2 = vps.exportValue2;
    PStrCopy(options.flattenerStyle, vps.flattenerPresetName);
    job.pdfElements = options.pdf ? 1 : 0;

    if (vps.lineFeedType == kLineFeedCrLf)
        std::memcpy(job.lineEnd, "\r\n", 3);
    else if (vps.lineFeedType == kLineFeedLf)
        std::memcpy(job.lineEnd, "\n", 2);
    else
        std::memcpy(job.lineEnd, "\r", 2);
    PStrCopy(job.printerName, vps.printerName);
    job.createZipContainer = vps.createZipContainer;
    job.separateElementFolder = (vps.createZipContainer != 0 || vps.elementTypeIndex == kInlineElements) ? 1 : 0;
}

// The job file gives every length in 16.16 points, the page widened by both
// bleeds the longest of them: a page beyond that fails the job, naming its
// size, before anything is written. True when the page fits (or there is no
// page to measure: the job start deals with a missing document).
bool CheckPageFitsJobFile(DriverJob& job) {
    host::PMPoint size;
    if (!GetDocumentPageSizePoints(size)) return true;
    const double bleeds = 2 * FixedToPoints(Settings().vps.bleed);
    if (PointsToFixed(size.x + bleeds) && PointsToFixed(size.y + bleeds)) return true;
    uint8_t width[kPStringFieldSize];
    uint8_t height[kPStringFieldSize];
    StorePointsText(width, size.x);
    StorePointsText(height, size.y);
    uint8_t text[kPStringFieldSize];
    PStrFromCStr(text, kPageTooLargeText);
    SubstituteMessageParams(text, width, height);
    ShowDriverMessage(text, kOkButtonSet);
    AppendReportLine(job.errorList, PStrView(text));
    return false;
}

// False when every file the job would leave lies in the merge plug-in's work
// folder, which its owner deletes when the run ends (and the driver empties
// at the next job): a job with neither a job folder nor a document folder
// whose files are neither copied to a destination folder nor printed. Such a
// job would end as a success with nothing left, so it does not start.
bool OutputOutlivesRun(const DriverJob& job) {
    const int32_t destination = Settings().vps.destinationIndex;
    if (destination == kDestinationFolder || destination == kDestinationPrinter) return true;
    return !IsWorkFolder(job.baseFolder);
}

// The job file's place, then the three checks of the job name and folder; the
// first that fails cancels the job.
void SettleJobFileLocation(DriverJob& job) {
    PathOwner path;
    SetPath(path.holder(), job.baseFolder);
    AppendPathPString(path.holder(), job.jobName);
    if (!ChooseJobFileLocation(path.holder())) {
        job.cancelRequested |= 1;
        return;
    }
    const char* chosen = path.c_str() != nullptr ? path.c_str() : "";
    GetPathFileNamePString(job.jobName, chosen);
    SetPathToParent(&job.baseFolder, chosen);
    FilterJobNameChars(job.jobName);

    uint8_t detail[kPStringFieldSize] = {};
    if (!CheckJobNameCharacters(job.jobName, detail)) {
        ShowMessageWith(kForbiddenCharacterMessage, detail);
        job.cancelRequested |= 1;
        return;
    }
    if (!CheckJobNameLength(job.jobName, job.endRecord - 1, kJobFileNameLimit, detail)) {
        ShowMessageWith(kJobNameTooLongMessage, detail);
        job.cancelRequested |= 1;
        return;
    }
    if (job.baseFolder == nullptr || job.baseFolder[0] == '\0') {
        // An empty folder would put the job's files wherever the process
        // happens to run.
        uint8_t text[kPStringFieldSize];
        PStrFromCStr(text, kNoFolderText);
        ShowDriverMessage(text, kOkButtonSet);
        job.cancelRequested |= 1;
        return;
    }
    if (!OutputOutlivesRun(job)) {
        uint8_t text[kPStringFieldSize];
        PStrFromCStr(text, kNoLastingFolderText);
        ShowDriverMessage(text, kOkButtonSet);
        AppendReportLine(job.errorList, PStrView(text));
        job.cancelRequested |= 1;
        return;
    }
    int16_t osError = 0;
    if (!IsFolderWritable(job.baseFolder, &osError)) {
        AlertFolderNotWritable(job.baseFolder, osError);
        job.cancelRequested |= 1;
    }
}

void SetRecordBookkeeping(DriverJob& job) {
    job.jobFirstRecord = job.currentRecord;
    job.jobEndRecord = job.endRecord;
    job.recordsInJob = job.endRecord - job.currentRecord;
    job.jobFileFirstRecord = job.currentRecord;
    job.nextOutputRecord = job.currentRecord;
    job.recordsMerged = 0;
    job.passDone = 0;
    job.jobFilePageSets = 0;
    job.jobFilePages = 0;
    job.jobFilePagesOmitted = 0;
    job.pageOffset = 0;
    job.batchPassPages = 0;
    job.batchCursor = 0;
    job.pageSetsSinceRestart = 0;
}

}  // namespace

void StartJobSetup() {
    DriverJob& job = Job();
    if (job.setupPanelOpen != 0) return;
    if (job.Interactive() && SetPanelWidgetState(kOptionsPanel, kOptionsPanelWidget, kOptionsPanelValue,
                                                 kOptionsPanelState, 1) == 1) {
        // The panel has the job now; it moves it on.
        job.setupPanelOpen = 1;
        return;
    }

    if (job.baseJobName[0] != 0 && job.automated != 0) {
        StoreJobName(job.jobName, PStrView(job.baseJobName));
    } else {
        const std::string name = GetJobBaseName().GetUTF8String();
        StoreJobName(job.jobName, name);
    }
    FilterJobNameChars(job.jobName);

    DriverSettings& settings = Settings();
    if (settings.pageSetMode == kPageSetsSubset && (job.mergeMode == 1 || job.mergeMode == 4))
        settings.pageSetMode = kPageSetsAll;

    VpsSettings& vps = settings.vps;
    int32_t width = 0;
    int32_t height = 0;
    if ((vps.paperSelection == kPaperDocumentSize || vps.paperSelection == kPaperDocumentSizeWithBleed) &&
        GetDocumentPageSize(&width, &height)) {
        int64_t paperWidth = width;
        int64_t paperHeight = height;
        if (vps.paperSelection == kPaperDocumentSizeWithBleed) {
            paperWidth += vps.bleed;
            paperHeight += vps.bleed;
        }
        // A paper the record cannot hold is not stored (the job start then
        // refuses the page): the saved settings must stay readable.
        if (paperWidth <= INT32_MAX && paperHeight <= INT32_MAX) {
            vps.paperWidth = static_cast<int32_t>(paperWidth);
            vps.paperHeight = static_cast<int32_t>(paperHeight);
        }
    }
    StorePointsText(vps.paperWidthText, FixedToPoints(vps.paperWidth));
    StorePointsText(vps.paperHeightText, FixedToPoints(vps.paperHeight));

    WritePrefs();
    job.jobState = kStartJob;
}

int32_t JobFileCount(int32_t totalPageSets, int32_t pageSetsPerJob) {
    if (pageSetsPerJob <= 0) return totalPageSets > 0 ? 1 : 0;
    if (totalPageSets <= 0) return 0;
    return static_cast<int32_t>((static_cast<int64_t>(totalPageSets) + pageSetsPerJob - 1) / pageSetsPerJob);
}

void PlanRanges(DriverJob& job) {
    const int64_t perJob = job.pageSetsPerJob;
    const int64_t perPageSet = job.recordsPerPageSet;
    const int64_t records = static_cast<int64_t>(job.endRecord) - job.currentRecord;
    if (perJob > 0 && perPageSet > 0 && records > 0) {
        int64_t remaining = records * perPageSet;
        while (remaining > 0) {
            const int64_t start = job.currentRecord + job.plannedRanges.Count() * perPageSet * perJob;
            const int64_t length = std::min(perJob, remaining / perPageSet);
            if (length <= 0 || start + length > INT32_MAX) break;
            if (!job.plannedRanges.Append({static_cast<int32_t>(start), static_cast<int32_t>(start + length)})) break;
            remaining -= length * perPageSet;
        }
    }
    job.currentRecord = 0;
    job.endRecord = 0;
}

void InitJobSettings() {
    DriverJob& job = Job();
    SaveExportPrefs();
    TakeSettingsSnapshot(job);
    if (!CheckPageFitsJobFile(job)) job.cancelRequested |= 1;
    // A job that will not run writes no job file: its location is not asked for.
    if (job.impositionStopped == 0 && job.cancelRequested == 0) SettleJobFileLocation(job);

    if (job.separateElementFolder != 0)
        UseWorkFolder(&job.elementFolder);
    else
        SetPath(&job.elementFolder, job.baseFolder);

    ResetElementFileCounter();
    ForgetJobFileNames();
    ReleasePictureTable(false);
    FreeFontList(job, false);
    ReleaseElementTable(false);
    ResetPictureUseCounts();
    ReleasePageTable();
    DropPostScriptFrames();
}

void InitJob() {
    DriverJob& job = Job();
    job.documentName[0] = '\0';
    if (host::InterfacePtr<host::IDocument> document{QueryJobDocument()}) {
        host::PMString name;
        document->GetName(name);
        const std::string utf8 = name.GetUTF8String();
        const size_t length = Utf8CutLength(utf8, sizeof job.documentName - 1);
        std::memcpy(job.documentName, utf8.data(), length);
        job.documentName[length] = '\0';
    }

    job.jobFailed = 0;
    job.cancelRequested = 0;
    job.normalEndBegun = 0;
    job.documentOpen = 0;
    job.filesWritten = 0;
    job.jobStartTime = 0;
    job.jobEndTime = 0;
    job.setupPending = 1;

    if (job.automated != 0) {
        // A job that names no job folder leaves its files beside its
        // document, as a job started by hand does: the merge plug-in's work
        // folder, the other place at hand, is deleted when the run ends and
        // would leave a job reported as a success with nothing to show. Only
        // a document without a file of its own falls back to that folder
        // (and such a job starts only when its files go on elsewhere).
        FreePath(&job.baseFolder);
        if (job.jobFolderPath[0] != '\0')
            SetPath(&job.baseFolder, job.jobFolderPath);
        else
            DocumentFolder(&job.baseFolder);
        if (job.baseFolder == nullptr || job.baseFolder[0] == '\0') UseWorkFolder(&job.baseFolder);
    } else if (job.baseFolder == nullptr) {
        DocumentFolder(&job.baseFolder);
    }

    FreeReportLists(job);
    job.filesList = AllocHandle(0);
    job.errorList = AllocHandle(0);
    job.warningList = AllocHandle(0);

    InitJobSettings();

    job.jobFileStartTime = CurrentTime32();
    job.jobStamp = job.jobFileStartTime;
    job.jobStartTime = job.jobFileStartTime;
}

void StartJob() {
    DriverJob& job = Job();
    EmptyWorkFolder();
    InitJob();
    if (job.impositionStopped != 0) ReportImpositionStop();
    if (job.cancelRequested != 0) {
        // The report of a job that could not start still goes out once,
        // through the failure state.
        job.jobState = kFailure;
        return;
    }

    SetRecordBookkeeping(job);
    job.templatePageCount = GetDocumentPageCount();
    if (job.templatePageCount == 0) {
        job.jobState = kCleanUp;
        return;
    }

    const DriverSettings& settings = Settings();
    switch (settings.pageSetMode) {
        case kPageSetsAll:
        case kPageSetsAdjustAutomatically:
            // "All" is one job file for every page set; a merge plug-in that
            // does not know the count (0) sets no limit, not a limit of 0.
            job.pageSetsPerJob = job.totalPageSets > 0 ? job.totalPageSets : kNoPageSetLimit;
            break;
        case kPageSetsSpecify:
        case kPageSetsFixedThousand:
            job.pageSetsPerJob = settings.pageSetCount;
            break;
        case kPageSetsSubset:
            job.pageSetsPerJob = settings.pageSetCount;
            PlanRanges(job);
            break;
        default:
            break;
    }

    job.jobNumber = 1;
    job.jobCount = JobFileCount(job.totalPageSets, job.pageSetsPerJob);
    job.jobState = kStartOutput;
}

}  // namespace vespren
