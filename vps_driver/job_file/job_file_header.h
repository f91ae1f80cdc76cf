// The head of the job file: the report comment block, the dialog-settings
// block, the fonts, the job name, the duplex mode and the page size.
#pragma once

#include <cstdint>
#include <string_view>

#include "job_file/job_file_writer.h"

namespace vespren {

// The output time's placeholder: "%%" and 53 spaces, patched once the file
// is written.
inline constexpr size_t kOutputTimeLineBytes = 55;

// `title` is the name the job file is written under, which in a container is
// its entry's name; the job name line shows the name the job gave it (the
// job's `jobFilePath`, when set), with every character the user chose.
// `placeholderOffset` receives the offset of the output time's placeholder
// line.
int16_t WriteVpsHeader(JobFileWriter& writer, std::string_view title, int64_t* placeholderOffset);

// The settings as they are now, one comment line each.
int16_t WriteDialogSettings(JobFileWriter& writer);

}  // namespace vespren
