// The steps that start a job: the set-up (state 2), the job start with the
// job initialisation and the settings snapshot (state 5), and the range
// planning of "Subset" jobs.
#pragma once

#include "job/driver_job.h"

namespace vespren {

// State 2. An interactive job goes to the options panel when the host has
// one; otherwise the base job name, the page-set mode and the paper size are
// settled, the settings written and the job moves to state 5.
void StartJobSetup();

// State 5: work folder emptied, job initialised, record and page-set
// bookkeeping set up. Moves to 3, or to 43 when the initialisation failed
// (the report still goes out), or to 44 for a document without pages.
void StartJob();

// The job initialisation inside state 5, and its settings part.
void InitJob();
void InitJobSettings();

// Plans the record ranges of a "Subset" job from `currentRecord`,
// `endRecord`, `recordsPerPageSet` and `pageSetsPerJob`, then sets the
// current range to empty so that the range step takes the first planned
// one. A page-set count or a records-per-page-set count of 0 or less, or an
// empty or reversed record range, plans no range.
void PlanRanges(DriverJob& job);

// Job files of the job: `totalPageSets` over `pageSetsPerJob`, rounded up;
// never divides by 0 (no page sets per job: one job file when there are
// page sets at all, none otherwise).
int32_t JobFileCount(int32_t totalPageSets, int32_t pageSetsPerJob);

}  // namespace vespren
