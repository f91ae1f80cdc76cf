// The postcard merge job of examples/, made ready in a test's folder for
// bin/vdphost: the document, its records and their pictures, and an empty
// roaming folder "roaming".
#pragma once

#include <cstddef>
#include <string>

namespace vdptest {

// True when the folder holds the job's files.
bool PreparePostcardJob(const std::string& folder, int records);

// How often `what` occurs in `text`, without overlaps.
size_t CountOccurrences(const std::string& text, const std::string& what);

}  // namespace vdptest
