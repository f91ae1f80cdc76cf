// What a job holds besides plain values, and how each holding is given back:
// at the job's clean-up, and when a start message abandons a running job.
#pragma once

#include "job/driver_job.h"

namespace vespren {

// Rolls the merge step's open sequence back to its start and ends it.
void AbandonMergeSequence(DriverJob& job);
// The three handles of 570's answer.
void FreeSetupHandles(DriverJob& job);
// The page entries and flags of the page pass.
void FreePassPages(DriverJob& job);
void FreeReportLists(DriverJob& job);
// The merge plug-in's font list; with `deleteFiles` also its files in the
// element folder.
void FreeFontList(DriverJob& job, bool deleteFiles);
// The element folder and the first page's name.
void FreeJobPaths(DriverJob& job);
// The base job name, the two other names and the job folder of the options
// messages: they apply to one job only.
void ClearNextJobNaming(DriverJob& job);

// A start message arrived while a job was running: everything that job holds
// is given back (its open sequence rolled back and ended, its lists, handles,
// blocks and planned ranges freed) without a report. The naming for the next
// job and the base folder kept between jobs stay.
void ReleaseAbandonedJob(DriverJob& job);

}  // namespace vespren
