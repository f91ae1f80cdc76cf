// The steps the job state machine calls whose real work is not built yet, each
// in the smallest form its caller can rely on.
//
// Still stubbed:
// - the job file: ProduceJobFile names the file and records it as written
//   (files list, counters, job number, 621) but writes nothing;
// - the status channels (status file, command file, status JSON): nothing;
// - the imposition set-up: nothing, the job goes on.
#pragma once

#include <cstdint>

namespace vespren {

// --- Imposition set-up ------------------------------------------------------------
// May set `jobState` to 0 to end the job without report.
void RunImposition();

// --- Status channels ----------------------------------------------------------------
void WriteSessionState();
void ReadSessionCommand(uint8_t* cancelFlag);
void PostStatusJson(uint8_t* cancelFlag);

// --- Job file ---------------------------------------------------------------------------
void ProduceJobFile();

}  // namespace vespren
