// Sending a finished file to a print queue as one job.
#pragma once

#include <cstdint>
#include <string>

namespace vespren {

// The bytes go to the queue in pieces of this size.
inline constexpr int32_t kSpoolPieceBytes = 16384;

// Spools the file at `path` to the queue named by the PString `printerName`,
// titled with the PString `documentName` (the path's file name when null),
// raw when `raw` is set. 0 when the queue accepted the whole file, or when
// the file is empty (nothing is queued); 1 on any failure, and then a job
// already started is withdrawn. `reason`, when given, receives why it failed
// in the print system's or the file system's words (empty when unknown).
int16_t SpoolToPrinter(const char* path, const uint8_t* documentName, const uint8_t* printerName, uint8_t raw,
                       std::string* reason = nullptr);

}  // namespace vespren
