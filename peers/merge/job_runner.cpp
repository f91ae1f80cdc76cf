/*
 * Loads a job into the session, then starts it with the output driver and asks the driver about it
 * while it runs. LoadJob reads the job description and its record source and checks the record
 * range. Only after a successful load does StartJob read the template through the merge engine,
 * make the job folder, reset the session's per-job state and send the driver three messages:
 * naming options, the optional imposition options, then the start itself. QueryJobStatus asks the
 * driver for progress and can ask it to cancel.
 */
#include "job_runner.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "driver_link.h"
#include "kvn/driver_messages.h"

namespace kvn_merge {

bool LoadJob(MergeSession& session, const std::string& jobFile, std::string& error) {
    // Cleared first, so any failed load leaves the session with no loaded job; dataSourceFailed
    // tells a bad data source apart from a bad job file.
    session.jobLoaded = false;
    session.dataSourceFailed = false;
    JobDescription job;
    RecordSource source;
    if (!ReadJobDescription(jobFile, job, error)) return false;
    if (!ReadRecordSource(job.dataSource, source, error)) {
        session.dataSourceFailed = true;
        return false;
    }
    // A last record of 0 means the source's end: with 100 records, lastRecord becomes 100.
    if (job.lastRecord == 0) job.lastRecord = source.Count();
    if (job.lastRecord > source.Count()) {
        error = "the record range ends at " + std::to_string(job.lastRecord) + " but the data source holds " +
                std::to_string(source.Count()) + " records";
        return false;
    }
    // The job and source reach the session only after every check has passed.
    session.job = std::move(job);
    session.source = std::move(source);
    session.versionMajor = session.job.versionMajor;
    session.versionMinor = session.job.versionMinor;
    // Set only when the job asks for it; otherwise the session keeps the delivery it already had.
    if (session.job.completeInsideCall) session.delivery = kvn::CompletionDelivery::kInsideCall;
    if (!session.job.keepWorkFolderFiles.empty()) {
        std::error_code ignored;  // a folder that cannot be made shows as missing kept files
        std::filesystem::create_directories(session.job.keepWorkFolderFiles, ignored);
        session.workFolderKeeper = session.job.keepWorkFolderFiles;
    }
    session.jobLoaded = true;
    return true;
}

int32_t StartJob(MergeSession& session, const host::UIDRef& document, std::string& error) {
    if (!session.jobLoaded) {
        error = "no job is loaded";
        return -1;
    }
    // ReadTemplate resets the engine before it reads the document.
    if (!session.engine.ReadTemplate(document, session.job, error)) return -1;
    const JobDescription& job = session.job;
    if (!job.jobFolder.empty()) {
        // The folder the job names is the merge plug-in's to provide.
        std::error_code made;
        std::filesystem::create_directories(job.jobFolder, made);
        if (made) {
            error = "cannot make the job folder " + job.jobFolder + ": " + made.message();
            return -1;
        }
    }
    // Per-job counters and notes start empty before the driver hears of the new job.
    session.pageSetsReported = 0;
    session.notesGiven.clear();
    session.cancelSent = false;
    session.failedMerge.clear();
    session.cancelHookRequests = 0;

    // The naming options hold for this job only; the driver forgets them at its end.
    kvn::DriverMessage options(kvn::kDriverNamingOptions);
    kvn::OptionArguments arguments;
    if (!job.baseJobName.empty()) arguments.SetPString(584, job.baseJobName);
    arguments.SetInt32(592, job.pageSetsPerJob);
    if (!job.jobFolder.empty()) arguments.SetCString(632, job.jobFolder);
    arguments.ApplyTo(options.params);
    // Only this send's failure is reported; the later sends' results are ignored.
    if (SendToDriver(session, &options.block) != 0) {
        error = "the output driver is not loaded";
        return -1;
    }

    if (!job.impositionTemplate.empty()) {
        kvn::DriverMessage pdfOptions(kvn::kDriverVpsOptions);
        kvn::OptionArguments pdfArguments;
        pdfArguments.SetCString(680, job.impositionTemplate);
        pdfArguments.ApplyTo(pdfOptions.params);
        SendToDriver(session, &pdfOptions.block);
    }

    // Kept in the session because the start fields point at these members, so they outlive this
    // call.
    session.statusFile = host::IDFile(job.statusFile);
    session.commandFile = host::IDFile(job.commandFile);
    session.statusUrl = host::PMString(job.statusUrl);
    // Clamped at 0 when the range is reversed; first 1 and last 100 give 100 records and an end
    // record of 101, one past the last.
    const int32_t records = std::max(job.lastRecord - job.firstRecord + 1, 0);
    kvn::StartJobFields fields;
    fields.documentDatabase = document.GetDataBase();
    fields.documentUid = document.GetUID().Get();
    fields.currentRecord = job.firstRecord;
    fields.endRecord = job.firstRecord + records;
    fields.recordsPerPageSet = job.recordsPerPageSet;
    fields.mergeMode = job.mergeMode;
    fields.recordCap = job.lastRecord;
    // Rounds up: 100 records at 3 per page set give 34 page sets; 0 stands for an unknown count.
    fields.totalPageSets = job.unknownPageSetCount ? 0 : (records + job.recordsPerPageSet - 1) / job.recordsPerPageSet;
    fields.automated = 1;
    fields.statusFile = job.statusFile.empty() ? nullptr : &session.statusFile;
    fields.statusFileInterval = job.statusFileInterval;
    fields.commandFile = job.commandFile.empty() ? nullptr : &session.commandFile;
    fields.commandFileInterval = job.commandFileInterval;
    fields.statusUrl = job.statusUrl.empty() ? nullptr : &session.statusUrl;
    fields.statusUrlInterval = job.statusUrlInterval;
    fields.restartAfter = job.restartAfter;
    kvn::DriverMessage start(kvn::kDriverStartJob);
    kvn::FillStartJob(start, fields);
    SendToDriver(session, &start.block);
    return 0;
}

kvn::JobStatus QueryJobStatus(MergeSession& session, bool cancel) {
    kvn::JobStatus status;
    // A null cancel pointer asks only for status; pointing at this byte asks the driver to cancel.
    const uint8_t cancelByte = 1;
    kvn::DriverMessage message(kvn::kDriverJobStatus);
    kvn::FillJobStatus(message, kvn::JobStatusQuery{.cancel = cancel ? &cancelByte : nullptr,
                                                    .busy = &status.busy,
                                                    .percentComplete = &status.percentComplete,
                                                    .pageSetsOmitted = &status.pageSetsOmitted,
                                                    .pageSetsPrinted = &status.pageSetsPrinted,
                                                    .pagesOmittedByRule = &status.pagesOmittedByRule});
    // The driver writes the other fields through their pointers; delivered requires both a
    // successful send and a zero block status.
    status.delivered = SendToDriver(session, &message.block) == 0 && message.block.status == 0;
    return status;
}

}  // namespace kvn_merge
