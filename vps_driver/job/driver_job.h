// The driver's one job context: everything a variable-data job holds from its
// start message (306) to its clean-up, and the naming the options messages
// keep for the next job. There is exactly one job at a time; the context lives
// for the plug-in's lifetime and is reset at start-up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "common/memory_runtime.h"
#include "common/path_block.h"
#include "host/cmd_utils.h"
#include "host/id_file.h"
#include "host/pm_string.h"

namespace vespren {

// The merge document as the merge plug-in names it: its database and UID.
struct DocumentRef {
    void* database;
    uint32_t uid;
    uint32_t reserved;
};
static_assert(sizeof(DocumentRef) == 16);

// A half-open record range: `first` is merged, `end` is not.
struct RecordRange {
    int32_t first;
    int32_t end;
};

// The record ranges of a "Subset" job, planned at job start. Four fit without
// allocating; beyond that the room grows by half each time (4, 6, 9, 13, ...).
class PlannedRanges {
public:
    static constexpr int32_t kInPlace = 4;

    PlannedRanges() = default;
    PlannedRanges(const PlannedRanges&) = delete;
    PlannedRanges& operator=(const PlannedRanges&) = delete;
    PlannedRanges(PlannedRanges&& other) noexcept { *this = std::move(other); }
    PlannedRanges& operator=(PlannedRanges&& other) noexcept;

    // False (and the list unchanged) when memory is short.
    bool Append(RecordRange range);
    // Empties the list and gives back any room beyond the four in place.
    void Clear();
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }
    const RecordRange& operator[](int32_t i) const { return Data()[i]; }

private:
    const RecordRange* Data() const { return heap_ ? heap_.get() : inPlace_; }
    RecordRange* Data() { return heap_ ? heap_.get() : inPlace_; }

    RecordRange inPlace_[kInPlace] = {};
    std::unique_ptr<RecordRange[]> heap_;
    int32_t count_ = 0;
    int32_t capacity_ = kInPlace;
};

struct DriverJob {
    // --- Control -----------------------------------------------------------
    int32_t jobState = 0;     // 0 idle, 1-44 the job's states
    int32_t resumeState = 0;  // where an awaited answer without error leads
    uint8_t cancelRequested = 0;  // sources OR 1 (307 ORs its caller's byte)
    uint8_t jobFailed = 0;
    uint8_t documentOpen = 0;
    uint8_t setupPending = 0;
    // The imposition script's reply stopped the job at its set-up: it fails
    // at its start with its report, before any merge.
    uint8_t impositionStopped = 0;
    // The merge step's abortable command sequence, while open: each batch is
    // merged inside one, so that rolling it back returns the document to its
    // template pages.
    host::ICommandSequence* mergeSequence = nullptr;
    // 307's run-now byte, kept once given: a non-zero byte asks for a pass at every status message.
    uint8_t runNow = 0;
    // The job reached its normal end (42): from then on a cancel has nothing to stop.
    uint8_t normalEndBegun = 0;
    // The report view of an interactive job is showing; its closing moves the job on.
    uint8_t reportViewOpen = 0;
    // The options panel of an interactive job has the job (state 2); it moves the job on.
    uint8_t setupPanelOpen = 0;

    // --- Job parameters, from 306 -------------------------------------------
    DocumentRef documentRef{};
    int32_t currentRecord = 0;  // next record to merge
    int32_t endRecord = 0;      // one past the last record
    int32_t recordsPerPageSet = 0;
    int32_t mergeMode = 0;
    uint8_t keptByte128 = 0;    // kept with the job, not used
    int32_t keptValue132 = 0;   // kept with the job, not used
    int32_t recordCap = 0;      // upper bound announced with 576
    int32_t totalPageSets = 0;
    uint8_t perJobPrepare = 0;  // 573 once per job rather than per merge
    uint8_t automated = 0;
    uint8_t showDialogs = 0;
    uint8_t progressFlag = 0;   // handed only to the progress display, which shows nothing
    uint8_t echoFlag = 0;       // passed on unchanged in 570-573 and 504
    host::IDFile* statusFile = nullptr;  // the sender's, for the job's length
    int32_t statusFileInterval = 0;      // percent
    host::IDFile* commandFile = nullptr;
    int32_t commandFileInterval = 0;
    uint8_t commandFileRefusalShown = 0;  // the job said its command file is not read
    host::PMString* statusUrl = nullptr;
    int32_t statusUrlInterval = 0;
    host::PMString jobText;     // a copy of 306's R 216 text; not used further
    int32_t restartAfter = 0;   // page sets after which the document is closed and opened again; 0 never
    int32_t keptParams[7] = {};  // 306's P 100-124, kept with the job, not used

    // The three handles the merge plug-in fills when it answers 570, freed
    // when the answer comes, and the value it writes back.
    MemHandle setupHandles[3] = {};
    int32_t setupAnswer = 0;

    // --- Record bookkeeping (job start) ---------------------------------------
    int32_t jobFirstRecord = 0;
    int32_t jobEndRecord = 0;
    int32_t recordsInJob = 0;
    int32_t recordsMerged = 0;
    int32_t jobFileFirstRecord = 0;
    int32_t nextOutputRecord = 0;
    PlannedRanges plannedRanges;
    int32_t rangeCursor = 0;

    // --- Page-set bookkeeping -------------------------------------------------
    int32_t pageSetsPerJob = 0;
    int32_t batchCursor = 0;
    int32_t batchPageSets = 0;
    int32_t passPageSets = 0;
    int32_t passCredit = 0;
    int32_t passDone = 0;
    int32_t jobFilePageSets = 0;
    int32_t jobFilePages = 0;
    int32_t jobFilePagesOmitted = 0;
    int32_t pageSetsSinceRestart = 0;
    int32_t templatePageCount = 0;
    int32_t mergedPageCount = 0;
    int32_t pageOffset = 0;
    // Pages of the page sets passed in this batch (540's entries): what
    // `pageOffset` grows by when the batch ends, whatever the document held.
    int32_t batchPassPages = 0;
    int32_t jobNumber = 0;
    int32_t jobCount = 0;
    int32_t filesWritten = 0;
    MemoryBlock passPages = nullptr;      // int32 page entries of the page pass (540)
    MemoryBlock passPageFlags = nullptr;  // their flags

    // --- Counters reported by 307 and the status channels -----------------------
    int32_t percentComplete = 0;
    int32_t pageSetsOmitted = 0;
    int32_t pageSetsPrinted = 0;
    int32_t pagesOmittedByRule = 0;

    // --- Report lists: TAB, text, CR per line --------------------------------------
    MemHandle filesList = nullptr;
    MemHandle errorList = nullptr;
    MemHandle warningList = nullptr;

    // --- Names and folders -----------------------------------------------------------
    uint8_t jobName[256] = {};  // PString: the base job name of the running job
    PathBlock baseFolder = nullptr;
    PathBlock elementFolder = nullptr;
    PathBlock firstPageName = nullptr;
    char documentName[256] = {};
    const char* versionText = "20.022";

    // Naming for the next job, from whichever options message set it last;
    // emptied when a job ends.
    uint8_t baseJobName[256] = {};    // PString
    uint8_t secondJobName[256] = {};  // PString; kept with the job, not used
    uint8_t thirdJobName[256] = {};   // PString; kept with the job, not used
    char jobFolderPath[1024] = {};    // ends with a directory separator when set

    // The font list the merge plug-in builds for 572, released at job end.
    void* fontListHead = nullptr;
    int32_t fontCount = 0;

    // --- Times (seconds since 1970) ------------------------------------------------------
    int32_t jobStartTime = 0;
    int32_t jobEndTime = 0;
    int32_t jobFileStartTime = 0;
    int32_t jobStamp = 0;

    // --- Settings snapshot (job initialisation) -----------------------------------------
    // What the job reads of the VPS settings, taken once so that options the
    // merge plug-in pushes while the job runs do not change it half-way. The
    // export options themselves go to JobExportOptions().
    uint8_t presetName[256] = {};  // PString
    int32_t pageWidth = 0;         // 16.16, the document's page size
    int32_t pageHeight = 0;
    int32_t paperWidth = 0;        // 16.16
    int32_t paperHeight = 0;
    int32_t duplexIndex = 0;
    int32_t optimiserMode = 0;     // 0-based; 0 sends no 571
    uint8_t printOptimizationSwitch1 = 0;  // 504
    uint8_t printOptimizationSwitch2 = 0;  // 573
    uint8_t reuseMovedPictures = 0;        // 504 and picture reuse
    uint8_t downloadFonts = 0;
    uint8_t fontsPerMerge = 0;
    uint8_t optimiserOption = 0;
    uint8_t pdfElements = 0;               // PDF element files rather than EPS
    uint8_t createZipContainer = 0;
    uint8_t separateElementFolder = 0;     // element files go to the work folder
    char lineEnd[3] = {'\r', '\n', '\0'};  // the job file's line end
    uint8_t printerName[256] = {};         // PString

    // --- Job file and its delivery ------------------------------------------------------
    PathBlock jobFilePath = nullptr;   // the job file being produced; owned by the job-file step
    PathBlock deliveryPath = nullptr;  // while DeliverJob runs: the file delivered (job file or container)
    // DeliverJob built the zip container, so the job file it holds may be deleted.
    uint8_t containerBuilt = 0;

    // --- Fixed switches of the run state ------------------------------------------------
    uint8_t prepareByte3 = 0;      // 573's P 3
    uint8_t printerSpoolFlag = 0;  // the printer delivery's spool switch

    // The job is interactive when the merge plug-in does not automate it or
    // wants dialogs; before the first job both bytes are 0, so it is.
    bool Interactive() const { return automated == 0 || showDialogs != 0; }
};

DriverJob& Job();

}  // namespace vespren
