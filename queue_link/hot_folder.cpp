#include "hot_folder.h"

#include <exception>

#include "activity_log.h"
#include "host/file_ops.h"
#include "host/file_utils.h"
#include "job_file_moves.h"
#include "job_queue_scan.h"
#include "job_script.h"
#include "jolex_prefs.h"
#include "one_shot_timer.h"

namespace {

OneShotTimer gFolderTimer;
std::string gWatchedFolder;
JobQueueScan gScan;

void ArmFolderTimer() {
    // A 32-bit product, as the delay the timer takes.
    const uint32_t delayMs = Prefs().folderWatcher.tickInterval * 1000u;
    gFolderTimer.Arm(&FolderTimerTick, delayMs);
}

void StartWatching() {
    if (gWatchedFolder.empty()) return;
    const WorkFolders folders = CreateWorkFolders(gWatchedFolder);
    WriteLog("Watching folder: " + gWatchedFolder);
    // Whatever a stopped run left there is the site's to look at.
    const std::string left = ListedFileNames(folders.inProcess);
    if (!left.empty()) WriteLogCut("Files left in \"in_process\" by an earlier run: " + left);
    ArmFolderTimer();
}

// Renames an earlier file of `name` in `folder` aside and logs it; false when
// it is there and cannot be renamed.
bool KeepEarlierCopyIn(const std::string& name, const host::IDFile& folder, const char* folderName) {
    bool failed = false;
    const std::string keptName = KeepEarlierCopy(name, folder, &failed);
    if (!keptName.empty())
        WriteLogCut("Earlier copy of \"" + name + "\" in \"" + folderName + "\" kept as \"" + keptName + "\"");
    return !failed;
}

// Moves the job into "in_process"; false, logged once per file, when it cannot.
bool MoveIntoInProcess(const JobCandidate& job, const WorkFolders& folders, host::IDFile* moved) {
    const std::string path = job.file.GetPath();
    const bool reported = gScan.IsBlocked(path, JobQueueScan::kCannotMove);
    if (KeepEarlierCopyIn(job.name, folders.inProcess, kInProcessFolderName) &&
        host::FileUtils::MoveFileW(job.file, folders.inProcess, moved))
        return true;
    if (!reported) {
        WriteLogCut(MoveErrorText(job.name, folders.inProcess));
        gScan.NoteBlocked(path, JobQueueScan::kCannotMove);
    }
    return false;
}

void FinishJob(const JobCandidate& job, const WorkFolders& folders, const host::IDFile& moved) {
    ScriptResult result;
    const int16_t status = RunJobFile(moved, result);
    WriteLogCut(result.Describe());
    const bool failed = status != 0;
    if (failed)
        WriteLog("Script failed with status " + std::to_string(status) +
                 "; the job file is kept in \"completed\"");
    WriteLogCut("Processed file: " + host::FileUtils::IDFileToPMString(job.file).GetUTF8String());

    // A failed job's file is the only trace of the job: never deleted.
    if (Prefs().folderWatcher.deleteFiles && !failed) {
        DeleteFileInFolderIfExists(job.name, folders.inProcess);
        return;
    }
    if (!KeepEarlierCopyIn(job.name, folders.completed, kCompletedFolderName) ||
        !host::FileUtils::MoveFileW(moved, folders.completed, nullptr))
        WriteLogCut(MoveErrorText(job.name, folders.completed));
}

void LogTickFailure(const char* what) noexcept {
    try {
        WriteLog(std::string("folder watcher tick failed: ") + what);
    } catch (...) {
    }
}

}  // namespace

const std::string& WatchedFolderText() { return gWatchedFolder; }

bool FolderWatcherRunning() { return gFolderTimer.IsRunning(); }

int16_t StartFolderWatcher() {
    const JolexPrefs& p = Prefs();
    if (CommunicationMethods().empty()) return 0;
    if (p.engine.hotFolder.empty()) return 0;
    const std::string watched = p.queue.baseFolderPath.Str() + p.engine.hotFolder.Str();
    const host::IDFile folder = host::FileUtils::PMStringToSysFile(host::PMString(watched));
    if (!host::FileUtils::DoesFileExist(folder)) return 0;
    gWatchedFolder = host::FileUtils::IDFileToPMString(folder).GetUTF8String();
    StartWatching();
    return 0;
}

int16_t StopFolderWatcher() {
    gFolderTimer.Stop();
    return 0;
}

void ProcessNextJobFile() {
    if (gWatchedFolder.empty()) return;
    const WorkFolders folders = WorkFoldersOf(gWatchedFolder);
    std::vector<JobCandidate> candidates = gScan.ReadyJobs(folders.watched);
    // A file that cannot be taken is passed over for the next one: one bad
    // file must not stop the queue.
    while (!candidates.empty()) {
        const size_t index = PickOldest(candidates);
        const JobCandidate job = std::move(candidates[index]);
        candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(index));
        const std::string path = job.file.GetPath();

        if (!host::FileUtils::CanOpen(job.file, host::kOpenForWrite)) {
            if (gScan.NoteBlocked(path, JobQueueScan::kCannotOpen))
                WriteLogCut("Job file cannot be opened; passed over until it can: \"" + job.name + "\"");
            continue;
        }
        const bool moveBlocked = gScan.IsBlocked(path, JobQueueScan::kCannotMove);
        if (!moveBlocked) WriteLogCut("Processing file " + job.name);
        host::IDFile moved;
        if (!MoveIntoInProcess(job, folders, &moved)) continue;
        if (moveBlocked) WriteLogCut("Processing file " + job.name);
        gScan.ClearBlocked(path);
        FinishJob(job, folders, moved);
        return;
    }
}

int32_t FolderTimerTick(void*) {
    // Whatever goes wrong in one tick, the watcher must come back for the next.
    try {
        ProcessNextJobFile();
    } catch (const std::exception& e) {
        LogTickFailure(e.what());
    } catch (...) {
        LogTickFailure("unknown error");
    }
    ArmFolderTimer();
    return 0;
}

void ResetFolderWatcherMemory() { gScan.Reset(); }
