// The names of a job's job files: the extensions a job file carries, the
// file system's limit on a name, and the names the job has given already, so
// that no job file (nor its container) replaces another of the same job.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vespren {

// A file name of more bytes cannot be created on the file systems a job
// writes to.
inline constexpr size_t kFileNameMaxBytes = 255;

// The length of the job-file extension (".vps" or ".ppml", in any case) that
// ends `name`; 0 when it ends in neither. A per-record name such as
// "Dr. Jane Doe" has none, whatever dots it holds.
size_t JobFileExtensionLength(std::string_view name);

// The name the job's next job file gets for `wanted` (a per-record or a
// composed name, its extension included): cut on a character boundary so
// that the name and, when zipping, its container's name fit
// kFileNameMaxBytes, and with " (2)", " (3)", ... before its extension when
// a job file of this job already has that name or that container's name.
std::string UniqueJobFileName(std::string_view wanted, bool zipping);

// The job has given `name` (as UniqueJobFileName returned it) to a job file.
void ClaimJobFileName(std::string_view name, bool zipping);

// A new job (its initialisation): no name is given yet, so a job's file
// replaces an earlier job's file of the same name, as it always did.
void ForgetJobFileNames();

}  // namespace vespren
