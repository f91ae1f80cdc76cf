// The zip container of one job file: the job file and, for jobs with external
// element files, the job's font and element files, packed at the job's
// `deliveryPath`.
#pragma once

#include <cstdint>

#include "common/path_block.h"

namespace vespren {

// Builds the container at `deliveryPath` from `jobFilePath`. 0 when the
// container holds the job file and is complete; -1 otherwise, and then no
// container file is left. A font or element file that cannot be opened or
// read is left out; a failed write fails the whole container.
//
// When the container's name holds characters of code 128 or more, it is
// built under the name with those characters as "_" and `deliveryPath`
// names that file afterwards.
int16_t BuildZipContainer();

// `path` with every character of code 128 or more in its file-name part
// (not its folders) replaced by "_": the name a zipped job file is written
// under, and the container's name. -1 when memory is short.
int16_t SetAsciiFileNamePath(PathBlock* holder, const char* path);

}  // namespace vespren
