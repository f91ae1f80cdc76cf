// The body of the job file: the shared element definitions, then the
// booklets and pages that place the elements, each one-off element defined
// right before its placement.
#pragma once

#include <cstdint>

#include "job_file/job_file_writer.h"

namespace vespren {

// Defines, in table order, every picture placed more than once in this file.
int16_t WriteVpsElements(JobFileWriter& writer);

// Walks the placements in output order: booklets, pages, local definitions
// and placements. Skipped booklets and pages are wrapped so that an
// interpreter reads over them.
int16_t WriteVpsPages(JobFileWriter& writer);

}  // namespace vespren
