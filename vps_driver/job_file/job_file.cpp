#include "job_file/job_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "common/file_layer.h"
#include "common/message_table.h"
#include "common/pstring.h"
#include "common/replacing_file.h"
#include "common/text_conversion.h"
#include "delivery/deliver_job.h"
#include "host/pm_string.h"
#include "job/driver_job.h"
#include "job/job_tables.h"
#include "job/system_reason.h"
#include "job_file/job_file_elements.h"
#include "job_file/job_file_header.h"
#include "job_file/job_file_writer.h"
#include "messages/driver_message.h"
#include "messages/outbound_messages.h"
#include "report/elapsed_time_text.h"
#include "report/report_lists.h"
#include "settings/driver_settings.h"
#include "delivery/file_copy.h"
#include "job_file/job_file_names.h"
#include "work_files/job_files.h"
#include "work_files/work_folder.h"
#include "zip/zip_container.h"

namespace vespren {
namespace {

// Message-table entries of the job file.
constexpr int32_t kNotCreatedMessage = 5;
constexpr int32_t kNotOpenedMessage = 7;
constexpr int32_t kProgressTitleMessage = 12;
constexpr int32_t kNotWrittenMessage = 63;

constexpr int32_t kJobFileProgress = 1;

constexpr std::string_view kPpmlKind = "PPML";
constexpr std::string_view kPpmlExtension = ".ppml";

// A job file that is not written is a failure of the job: the report lists
// it as it lists a failed delivery, with the system's reason (a full disk, a
// folder the server may not write) when there is one.
void ReportJobFileError(int32_t message, int osError) {
    uint8_t text[kPStringFieldSize];
    GetMessageText(text, message);
    AppendSystemReason(text, osError);
    ShowDriverMessage(text, kOkButtonSet);
    AppendReportLine(Job().errorList, PStrView(text));
}

bool EndsWithNoCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    for (size_t i = 0; i < end.size(); ++i) {
        char c = text[text.size() - end.size() + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != end[i]) return false;
    }
    return true;
}

// The container's entry names must be ASCII; only the file's own name is
// replaced, so a work folder with such characters stays the folder it is.
void BuildWritePath(const char* jobFilePath, PathBlock* writePath) {
    if (ZipContainerOn() == 0) {
        SetPath(writePath, jobFilePath);
        return;
    }
    SetAsciiFileNamePath(writePath, jobFilePath);
}

// Writes the elapsed time over the placeholder line at `offset`, leaving the
// rest of its spaces and its line end as they are.
int16_t PatchOutputTime(const char* path, int64_t offset, int* osError) {
    const DriverJob& job = Job();
    uint8_t elapsed[kPStringFieldSize];
    ElapsedTimeText(job.jobFileStartTime, job.jobEndTime, elapsed, false);
    std::string text("%%\t");
    const std::string_view time = PStrView(elapsed);
    text.append(time.substr(0, kOutputTimeLineBytes - text.size()));

    int16_t descriptor = -1;
    int16_t error = 0;
    FileResultCode code = FileOpenCreated(path, kOpenReadWrite, &descriptor, &error, kFileOk);
    code = FileSetPosition(descriptor, kSeekFromStartToo, static_cast<int32_t>(offset), &error, code);
    auto count = static_cast<int32_t>(text.size());
    code = FileWrite(descriptor, text.data(), &count, &error, code);
    if (FileClose(descriptor) != 0 && code == kFileOk) {
        error = static_cast<int16_t>(errno);
        code = kFileWriteFailed;
    }
    if (code != kFileOk) *osError = error;
    return code;
}

// The header, the elements and the pages into the open file; 0 when every
// byte went out and the file closed cleanly.
int16_t WriteStream(int16_t descriptor, const char* title, int64_t* placeholderOffset, int* osError) {
    JobFileWriter writer(descriptor, Job().lineEnd);
    if (WriteVpsHeader(writer, title, placeholderOffset) == 0 && WriteVpsElements(writer) == 0)
        WriteVpsPages(writer);
    const int16_t result = writer.Close();
    *osError = writer.OsError();
    return result;
}

// A hidden path beside `path` for the file being written, of this process
// and unguessable; what a killed run left under such names is removed first.
std::string HiddenPathBeside(const char* path) {
    const std::string whole(path);
    const size_t slash = whole.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : whole.substr(0, slash + 1);
    ReplacingFile::RemoveDeadTemporariesOnce(folder.empty() ? std::string(".") : folder);
    std::random_device random;
    const uint64_t bits = (static_cast<uint64_t>(random()) << 32) | random();
    return folder + ReplacingFile::TemporaryName(whole.substr(folder.size()), static_cast<long>(::getpid()), bits);
}

// The report line that says where a job file is that no container holds.
constexpr const char* kJobFileKeptKey = "0x10FE00kTGPDVPSReportJobFileKeptKey";

// `file` copied into `folder` under its own name; the copy's path, or empty
// when the copy failed. A file that is there already counts as copied.
std::string CopyIntoFolder(const char* file, const char* folder, int* osError) {
    char name[kPStringFieldSize * 4];
    GetPathFileName(name, sizeof name, file);
    PathOwner target;
    SetPath(target.holder(), folder);
    AppendPathName(target.holder(), name);
    if (target.c_str() == nullptr) return {};
    bool same = false;
    if (std::strcmp(target.c_str(), file) == 0 || CopyFileTo(file, target.c_str(), &same, nullptr, 0, osError) == 0 ||
        same)
        return target.c_str();
    return {};
}

// The report line for a job file that no container holds and that could not
// be kept anywhere that outlives the run; ^1 is the system's reason.
constexpr const char* kJobFileLostText =
    "No container holds the job file, and it could not be kept outside the work folder, which is deleted when the "
    "run ends.";

// The job file (and, for external elements, the element files it names)
// copied into `folder`; its path there, or empty when any copy failed.
std::string KeepFilesIn(const char* path, const char* folder, int* osError) {
    if (folder == nullptr || !IsAbsolutePath(folder) || IsWorkFolder(folder)) return {};
    std::string kept = CopyIntoFolder(path, folder, osError);
    if (!kept.empty() && Settings().vps.elementTypeIndex != kInlineElements) {
        bool copied = true;
        ForEachJobFileElement(
            [&](const char* element) { copied = copied && !CopyIntoFolder(element, folder, osError).empty(); });
        if (!copied) kept.clear();
    }
    return kept;
}

// A container that could not be built leaves the job file where a job
// without a container leaves it: in the job folder, with the external
// element files it names beside it (the merge plug-in's work folder, where
// they were written, is deleted when the run ends). A job without a job
// folder of its own keeps it in the destination folder instead. The report
// names the path only when the file is there after the run; otherwise it
// says that the job file is lost, and why. True when the work folder's files
// are left as they are.
bool KeepJobFileWithoutContainer(const char* path) {
    const DriverJob& job = Job();
    const VpsSettings& settings = Settings().vps;
    int osError = 0;
    std::string kept = KeepFilesIn(path, job.baseFolder, &osError);
    if (kept.empty() && settings.destinationIndex == kDestinationFolder)
        kept = KeepFilesIn(path, settings.destinationFolder, &osError);
    if (kept.empty()) {
        uint8_t text[kPStringFieldSize];
        PStrFromCStr(text, kJobFileLostText);
        AppendSystemReason(text, osError);
        ShowDriverMessage(text, kOkButtonSet);
        AppendReportLine(job.errorList, PStrView(text));
        return true;
    }
    host::PMString text(kJobFileKeptKey, true);
    text.Translate();
    AppendReportLine(job.errorList, text.GetUTF8String() + kept);
    return false;
}

// After every outcome that reached the file: the tables are emptied for the
// next job file; the pictures stay for the rest of the job. `keepFiles`: the
// job file and its element files stay where they are.
void CleanUpLists(const char* path, bool containerBuilt, bool keepFiles) {
    const DriverJob& job = Job();
    // Only a container holds the file then; without one the file is the only copy.
    if (job.createZipContainer != 0 && containerBuilt) FileDelete(path, nullptr);
    ReleaseElementTable(!keepFiles &&
                        (job.createZipContainer != 0 || Settings().vps.elementTypeIndex == kInlineElements));
    ResetPictureUseCounts();
    ReleasePageTable();
}

}  // namespace

int16_t BeginProgress(int32_t /*kind*/, const uint8_t* /*title*/) { return 0; }

void BuildJobFilePath(PathBlock* path) {
    DriverJob& job = Job();
    uint8_t kind[kPStringFieldSize];
    PStrFromCStr(kind, "VPS");
    if (job.createZipContainer == 0)
        SetPath(path, job.baseFolder);
    else
        UseWorkFolder(path);

    int32_t first = job.jobFileFirstRecord;
    int32_t last = job.nextOutputRecord - 1;
    SendRecordNumbers(&first, &last);
    uint8_t firstText[kPStringFieldSize];
    uint8_t lastText[kPStringFieldSize];
    PStrFromLong(first, firstText);
    PStrFromLong(last, lastText);
    uint8_t name[kPStringFieldSize];
    PStrCopy(name, job.jobName);
    SendComposeJobName(kind, firstText, lastText, name);

    std::string wanted;
    if (job.firstPageName != nullptr && job.firstPageName[0] != '\0') {
        wanted = job.firstPageName;
        if (PStrView(kind) == kPpmlKind && !EndsWithNoCase(wanted, kPpmlExtension)) wanted.append(kPpmlExtension);
    } else {
        wanted = PStrView(name);
    }
    if (wanted.empty()) {
        AppendPathPString(path, name);
        return;
    }
    // The folders the job file, its container and its delivered copy land
    // in: a name from the records never replaces a file there that is not
    // an earlier job's output (the job's font, element or run files, or,
    // where the job folder holds them, its data source and template).
    const std::string jobFileFolder = path != nullptr && *path != nullptr ? *path : "";
    const std::string baseFolder = job.baseFolder != nullptr ? job.baseFolder : "";
    const VpsSettings& settings = Settings().vps;
    const std::string destination =
        settings.destinationIndex == kDestinationFolder && IsAbsolutePath(settings.destinationFolder)
            ? settings.destinationFolder
            : "";
    const auto inFolder = [](const std::string& folder, const std::string& name) {
        return folder.empty() || MayReplaceWithJobOutput(folder + DirectorySeparatorString() + name);
    };
    const bool zipping = job.createZipContainer != 0;
    const NameTakenOnDisk taken = [&](const std::string& name, bool container) {
        if (zipping && !container) return !inFolder(jobFileFolder, name);
        return !inFolder(container ? baseFolder : jobFileFolder, name) || !inFolder(destination, name);
    };
    AppendPathName(path, UniqueJobFileName(wanted, zipping, taken).c_str());
}

JobFileOutcome WriteVpsJob(const char* path, const char* title) {
    DriverJob& job = Job();
    uint8_t progressTitle[kPStringFieldSize];
    GetMessageText(progressTitle, kProgressTitleMessage);
    uint8_t fileName[kPStringFieldSize];
    GetPathFileNamePString(fileName, path);
    PStrAppend(progressTitle, fileName);
    BeginProgress(kJobFileProgress, progressTitle);
    job.jobEndTime = CurrentTime32();

    if (ElementEntryCount() == 0) return JobFileOutcome::kNoPlacements;

    JobFileOutcome outcome = JobFileOutcome::kWritten;
    bool containerBuilt = false;
    bool keepFiles = false;
    // The file is written under a hidden name beside its own and takes its
    // name only when whole: a run killed half-way leaves no part of a job
    // file where a hot folder or RIP would take it for one, and a failed
    // file leaves an earlier job's file of that name as it was. The name is
    // known to nobody beforehand, and its reopen follows no link.
    const std::string writing = HiddenPathBeside(path);
    int16_t descriptor = -1;
    int16_t osError = 0;
    if (IsMarkedReadOnly(path)) {
        outcome = JobFileOutcome::kNotCreated;
        ReportJobFileError(kNotCreatedMessage, EACCES);
    } else if (FileCreate(writing.c_str(), kTextFileCreator, kTextFileType, &osError, kFileOk) != kFileOk) {
        outcome = JobFileOutcome::kNotCreated;
        ReportJobFileError(kNotCreatedMessage, osError);
    } else if (FileOpenCreated(writing.c_str(), kOpenReadWrite, &descriptor, &osError, kFileOk) != kFileOk) {
        // Whatever stands there now (a link put in the file's place) is removed as itself.
        FileDelete(writing.c_str(), nullptr);
        outcome = JobFileOutcome::kNotOpened;
        ReportJobFileError(kNotOpenedMessage, osError);
    } else {
        int64_t placeholderOffset = 0;
        int writeError = 0;
        int16_t result = WriteStream(descriptor, title, &placeholderOffset, &writeError);
        job.jobEndTime = CurrentTime32();
        if (result == 0) {
            result = PatchOutputTime(writing.c_str(), placeholderOffset, &writeError);
        }
        if (result == 0) {
            int16_t renameError = 0;
            result = FileRenameOver(writing.c_str(), path, &renameError);
            if (result != 0) writeError = renameError;
        }
        if (result == 0) {
            // Delivery reads the job's own path; its result is the delivery's business.
            DeliverJob();
            containerBuilt = job.containerBuilt != 0;
            if (!containerBuilt && ZipContainerOn() != 0) keepFiles = KeepJobFileWithoutContainer(path);
        } else {
            FileDelete(writing.c_str(), nullptr);
            outcome = JobFileOutcome::kFailed;
            ReportJobFileError(kNotWrittenMessage, writeError);
        }
    }
    CleanUpLists(path, containerBuilt, keepFiles);
    return outcome;
}

void ProduceJobFile() {
    DriverJob& job = Job();
    PathOwner jobFilePath;
    BuildJobFilePath(jobFilePath.holder());
    PathOwner writePath;
    const char* named = jobFilePath.c_str() != nullptr ? jobFilePath.c_str() : "";
    // Delivery finds the file by the job's path while this step runs.
    SetPath(&job.jobFilePath, named);
    BuildWritePath(named, writePath.holder());
    char title[kPStringFieldSize * 4];
    GetPathFileName(title, sizeof title, named);
    // The stream calls itself by the name it is written under: in a
    // container that is its entry's name, which may not be the job's.
    const char* const written = writePath.c_str() != nullptr ? writePath.c_str() : "";
    char heading[kPStringFieldSize * 4];
    GetPathFileName(heading, sizeof heading, written);

    const JobFileOutcome outcome = WriteVpsJob(written, heading);

    job.jobFileFirstRecord = job.nextOutputRecord;
    SendJobFileWritten();
    // Only a file that exists is counted, listed and passed on.
    if (outcome == JobFileOutcome::kWritten) {
        ClaimJobFileName(title, job.createZipContainer != 0);
        AppendFileLine(job.filesList, title);
        job.filesWritten += 1;
    }
    FreePath(&job.jobFilePath);
    job.jobNumber += 1;
    job.jobFileStartTime = CurrentTime32();
}

}  // namespace vespren
