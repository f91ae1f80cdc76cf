/*
 * Names each job file and records it as written. ProduceJobFile starts from the base folder, or
 * from the folder the merge plug-in reports when a zip container is made. The plug-in composes the
 * name from the job file's record range. The file then goes into the files list, and the placement
 * and page tables are emptied for the next job file.
 */
#include "job/job_stubs.h"

#include "common/memory_runtime.h"
#include "common/path_block.h"
#include "common/pstring.h"
#include "job/driver_job.h"
#include "job/job_tables.h"
#include "messages/outbound_messages.h"
#include "report/report_lists.h"

namespace vespren {

void RunImposition() {}

void WriteSessionState() {}
void ReadSessionCommand(uint8_t* /*cancelFlag*/) {}
void PostStatusJson(uint8_t* /*cancelFlag*/) {}

void ProduceJobFile() {
    DriverJob& job = Job();

    // The job file's path: folder, then the name the merge plug-in composes.
    PathOwner path;
    if (job.createZipContainer == 0)
        SetPath(path.holder(), job.baseFolder);
    else
        SendWorkFolderQuery(path.holder());
    uint8_t kind[kPStringFieldSize];
    PStrFromCStr(kind, "VPS");
    int32_t first = job.jobFileFirstRecord;
    // The range ends one before the next output record: a job file that began at record 10 and
    // stopped before record 13 sends 10 and 12.
    int32_t last = job.nextOutputRecord - 1;
    SendRecordNumbers(&first, &last);
    uint8_t firstText[kPStringFieldSize];
    uint8_t lastText[kPStringFieldSize];
    PStrFromLong(first, firstText);
    PStrFromLong(last, lastText);
    uint8_t name[kPStringFieldSize];
    PStrCopy(name, job.jobName);
    SendComposeJobName(kind, firstText, lastText, name);
    if (job.firstPageName != nullptr && job.firstPageName[0] != '\0')
        AppendPathName(path.holder(), job.firstPageName);
    else
        AppendPathPString(path.holder(), name);
    job.jobEndTime = CurrentTime32();

    job.jobFileFirstRecord = job.nextOutputRecord;
    SendJobFileWritten();
    // A path that stayed empty adds no file line and no count, but the job number and the next
    // file's start time still advance.
    if (path.c_str() != nullptr) {
        char fileName[kPStringFieldSize];
        GetPathFileName(fileName, sizeof fileName, path.c_str());
        AppendFileLine(job.filesList, fileName);
        job.filesWritten += 1;
    }
    job.jobNumber += 1;
    job.jobFileStartTime = CurrentTime32();
    // The next job file places its own elements and counts its own uses.
    ReleaseElementTable(false);
    ResetPictureUseCounts();
    ReleasePageTable();
}

}  // namespace vespren
