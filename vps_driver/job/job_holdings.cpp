/*
 * Gives back what a job holds: its open merge sequence, setup handles, page-pass blocks, report
 * lists, font list and paths. The handle, block, sequence and font-list helpers set each field to
 * null after freeing it, so a second call or a job that never got that holding does nothing more.
 * ReleaseAbandonedJob runs these helpers in turn for a job dropped mid-run.
 */
#include "job/job_holdings.h"

#include <cstring>

#include "common/path_block.h"
#include "host/cmd_utils.h"
#include "page_pass/postscript_insertion.h"

namespace vespren {
namespace {

// A node of the merge plug-in's font list (144 bytes): the font file's name
// at 68, zero-terminated in 68 bytes, and the next node at 136.
constexpr size_t kFontFileNameOffset = 68;
constexpr size_t kFontFileNameBytes = 68;
constexpr size_t kNextFontOffset = 136;

// Frees only a non-null handle, then nulls the field either way.
void FreeHandleField(MemHandle& handle) {
    if (handle != nullptr) FreeHandle(handle);
    handle = nullptr;
}

void FreeBlockField(MemoryBlock& block) {
    if (block != nullptr) FreeBlock(block);
    block = nullptr;
}

}  // namespace

void AbandonMergeSequence(DriverJob& job) {
    if (job.mergeSequence == nullptr) return;
    host::CmdUtils::RollBackCommandSequence(job.mergeSequence);
    host::CmdUtils::EndCommandSequence(job.mergeSequence);
    // Nulled so that a second call returns at the null check.
    job.mergeSequence = nullptr;
}

void FreeSetupHandles(DriverJob& job) {
    for (MemHandle& handle : job.setupHandles) FreeHandleField(handle);
}

void FreePassPages(DriverJob& job) {
    FreeBlockField(job.passPages);
    FreeBlockField(job.passPageFlags);
}

void FreeReportLists(DriverJob& job) {
    FreeHandleField(job.filesList);
    FreeHandleField(job.errorList);
    FreeHandleField(job.warningList);
}

void FreeFontList(DriverJob& job, bool deleteFiles) {
    auto* node = static_cast<uint8_t*>(job.fontListHead);
    while (node != nullptr) {
        void* next = nullptr;
        // The next pointer is copied out before the node is freed below. The memcpy also avoids an
        // unaligned pointer read.
        std::memcpy(&next, node + kNextFontOffset, sizeof next);
        if (deleteFiles && job.elementFolder != nullptr) {
            // One extra zeroed byte ends a name that fills all 68 bytes.
            char fileName[kFontFileNameBytes + 1] = {};
            std::memcpy(fileName, node + kFontFileNameOffset, kFontFileNameBytes);
            PathOwner path;
            SetPath(path.holder(), job.elementFolder);
            AppendPathName(path.holder(), fileName);
            DeletePathFile(path.holder());
        }
        FreeBlock(node);
        node = static_cast<uint8_t*>(next);
    }
    job.fontListHead = nullptr;
    job.fontCount = 0;
}

void FreeJobPaths(DriverJob& job) {
    FreePath(&job.elementFolder);
    FreePath(&job.firstPageName);
    FreePath(&job.jobFilePath);
    FreePath(&job.deliveryPath);
}

void ClearNextJobNaming(DriverJob& job) {
    job.baseJobName[0] = 0;
    job.secondJobName[0] = 0;
    job.thirdJobName[0] = 0;
    job.jobFolderPath[0] = '\0';
}

void ReleaseAbandonedJob(DriverJob& job) {
    AbandonMergeSequence(job);
    FreeSetupHandles(job);
    FreePassPages(job);
    FreeReportLists(job);
    // False keeps the element files on disk and frees only the nodes.
    FreeFontList(job, false);
    FreeJobPaths(job);
    job.plannedRanges.Clear();
    // Reset with the cleared ranges so the cursor matches the now-empty list.
    job.rangeCursor = 0;
    DropPostScriptFrames();
}

}  // namespace vespren
