// The job's report lists (errorList, warningList, filesList): memory handles
// holding one line per entry, each a TAB, the text and a CR. A missing handle
// counts as an empty list; a line that cannot be added leaves the list as it
// was.
#pragma once

#include <cstdint>
#include <string_view>

#include "common/memory_runtime.h"

namespace vespren {

// Adds TAB + text + CR (cut to 255 bytes) to an error or warning list.
void AppendReportLine(MemHandle list, std::string_view text);

// Adds TAB + name + CR to the files list. From ten lines on the list keeps
// the first three names, a "..." marker line and the newest names, so it
// never grows past seven lines again. An empty name adds nothing.
void AppendFileLine(MemHandle list, std::string_view name);

// Number of lines in a list (0 for a missing one).
int32_t ReportLineCount(MemHandle list);

}  // namespace vespren
