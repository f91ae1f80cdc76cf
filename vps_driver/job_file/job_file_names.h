// The names of a job's job files: the extensions a job file carries, the
// file system's limit on a name, and the names the job has given already, so
// that no job file (nor its container) replaces another of the same job.
#pragma once

#include <cstddef>
#include <functional>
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

// Whether a name on disk is taken by a file the job must not replace:
// `container` tells the container's name (".zip") from the job file's.
using NameTakenOnDisk = std::function<bool(const std::string& name, bool container)>;

// The name the job's next job file gets for `wanted` (a per-record or a
// composed name, its extension included): control characters replaced by
// "_" as path characters are, cut on a character boundary so that the name
// and, when zipping, its container's name fit kFileNameMaxBytes, and with
// " (2)", " (3)", ... before its extension when a job file of this job
// already has that name or that container's name (in any case: a
// case-insensitive destination holds one file for "Dup" and "dup"), or when
// `taken` says a file the job must not replace has it.
std::string UniqueJobFileName(std::string_view wanted, bool zipping, const NameTakenOnDisk& taken = {});

// True when the file at `path` may be replaced by a job file or container:
// nothing is there, or an empty file, or an earlier job file (it starts
// with the VPS header) or zip container. Anything else there (the job's
// font, an element or run file, its data source or template, a link or a
// folder) is never replaced by a name taken from the records.
bool MayReplaceWithJobOutput(const std::string& path);

// The job has given `name` (as UniqueJobFileName returned it) to a job file.
void ClaimJobFileName(std::string_view name, bool zipping);

// A new job (its initialisation): no name is given yet, so a job's file
// replaces an earlier job's file of the same name, as it always did.
void ForgetJobFileNames();

}  // namespace vespren
