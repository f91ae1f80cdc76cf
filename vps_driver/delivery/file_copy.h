// Copying and appending whole files through the portable file layer: the
// delivery to a destination folder and the job file's assembly.
//
// A copy is whole or absent: it is written beside the target under a hidden
// temporary name and renamed over the target once complete, so a failed or
// killed copy leaves the earlier target as it was and no part under its
// name, and a link at the target is replaced, not written through. A failed
// append leaves the target as it was before the append. A source
// and a target that are the same file on disk (however the paths are
// spelled) are refused with -1 and nothing is touched.
#pragma once

#include <cstdint>

namespace vespren {

// The result of a copy onto the file itself.
inline constexpr int16_t kSameFileResult = -1;

// `CopyOrAppendFile` with `append` off.
// `osError`, when given, receives the system's error number of a failure.
int16_t CopyFileTo(const char* source, const char* target, bool* samePath, void* buffer, int32_t size,
                   int* osError = nullptr);

// Copies the source over the target (a new file renamed over it; an existing
// target stays as it was until the copy is whole) or, with `append`, adds the source's bytes at the target's end
// (the target must exist). 0, or a file layer code; -1 with `*samePath` true
// when both name the same file. Without a buffer (null or size 0) one is
// allocated for the call; no buffer at all gives -1.
int16_t CopyOrAppendFile(const char* source, const char* target, bool* samePath, bool append, void* buffer,
                         int32_t size, int* osError = nullptr);

// The byte copy under both: true, or false with `*code` set.
bool CopyFileBytes(const char* source, const char* target, int16_t* code, bool append, void* buffer,
                   int32_t size);

// True when both paths name one existing file on disk (same device and file
// number); false when either is missing.
bool IsSameFile(const char* a, const char* b);

}  // namespace vespren
