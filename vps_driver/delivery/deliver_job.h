// Delivery of a written job file: packed into a zip container when the
// settings ask for one, then left where it is, copied into the destination
// folder or spooled to a print queue; last the merge plug-in is told what
// went where (1252). No delivery failure stops the job.
#pragma once

#include <cstdint>

namespace vespren {

// Delivers `Job().jobFilePath` by the settings as they are now. 0 when
// delivered (or nothing more to do), else the failing step's code.
// `Job().containerBuilt` says afterwards whether a complete container holds
// the job file, the only case in which the job file may be deleted.
int16_t DeliverJob();

// Cuts the PString `name`'s job-file extension (".vps" or ".ppml", in any
// case) when it has one and appends the PString `extension` whole,
// shortening the name on a character boundary where both would not fit in
// 255 bytes. Any other dot belongs to the name: a per-record name such as
// "Dr. Jane Doe" gives "Dr. Jane Doe.zip", not "Dr.zip".
void ReplaceExtension(const uint8_t* extension, uint8_t* name);

// Copies the PString; returns the destination.
uint8_t* CopyPStr(uint8_t* destination, const uint8_t* source);

// 1252 to the merge plug-in: the job file's name, two empty strings, the
// delivered source (null when there was none), the copy in the destination
// folder (null when none) and the printer name (empty unless spooled).
int16_t ReportJobOutput(uint8_t* jobFileName, uint8_t* second, uint8_t* third, char* source, char* delivered,
                        uint8_t* printerName);

}  // namespace vespren
