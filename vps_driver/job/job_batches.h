// The steps that work through a job's batches: the optimiser (state 11), the
// range step with the status channels (28), the merge (31), the page sets of
// a pass (33), the page pass (34) and the batch accounting that writes a job
// file when one is due (35).
#pragma once

#include <cstdint>

#include "job/driver_job.h"

namespace vespren {

void RunOptimiserStep();
void RunRangeStep();
void MergeBatch();
void RunPageSetStep();
void StartPagePass();
void ExportPassPages();
void RunBatchAccounting();

// The int32 at `index` of a page or flags block of 540; 0 outside it.
int32_t Int32At(MemoryBlock block, int32_t index);
int32_t Int32Count(MemoryBlock block);

// Percent of the job's records merged; an empty job counts as complete.
int32_t PercentComplete(int32_t recordsMerged, int32_t recordsInJob);

// The range still to merge is used up. A merge that reported more records
// than were left counts as using the range up, so it cannot run past it.
inline bool RangeUsedUp(const DriverJob& job) { return job.currentRecord >= job.endRecord; }

}  // namespace vespren
