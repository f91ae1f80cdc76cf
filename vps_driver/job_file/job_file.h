// The job-file step: names the job file, writes it as a VPS stream, hands it
// to the delivery and moves the job's record range and counters on.
#pragma once

#include <cstdint>

#include "common/path_block.h"

namespace vespren {

// What became of one job file.
enum class JobFileOutcome {
    kNoPlacements,  // nothing to write: no file, the tables untouched
    kNotCreated,    // message 5
    kNotOpened,     // message 7; the empty file deleted
    kFailed,        // message 63; the partial file deleted
    kWritten,
};

// The job-file step of the state machine; failures are reported inside and
// never change the job's state.
void ProduceJobFile();

// The job file's path: the folder, then the per-record name or the name the
// merge plug-in composes.
void BuildJobFilePath(PathBlock* path);

// Writes the job file at `path`, patches its output time, delivers it and
// empties the tables for the next file. `title` is the file's name as the
// job names it (before any replacement for the container).
JobFileOutcome WriteVpsJob(const char* path, const char* title);

// The progress start of the job file: shows nothing; returns 0.
int16_t BeginProgress(int32_t kind, const uint8_t* title);

}  // namespace vespren
