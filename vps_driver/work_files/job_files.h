// File and folder helpers the job steps share: a large copy buffer, finding a
// text in a job file, a file's line end, the job's folders, the job file's
// location and the merge plug-in's font list.
#pragma once

#include <cstdint>
#include <functional>

#include "common/memory_runtime.h"
#include "common/path_block.h"

namespace vespren {

// Copies and searches work with at least this many bytes at a time.
inline constexpr int32_t kLargeBufferMinimum = 100'000;

// A block of three quarters of the available physical memory, halved while
// the allocation fails; none (and the host's error alert) when less than
// 100,000 bytes would remain or could be had. `size` receives the block's size.
MemoryBlock AllocLargeBuffer(int32_t* size);

// The byte offset of the first occurrence of `text` (a PString) in the file,
// or -1 when it is absent, lies behind the file's last line end, or the file
// cannot be read. Without a buffer (null or a size of 0) one is allocated
// with AllocLargeBuffer for the call.
int32_t FindTextInFile(const char* path, const uint8_t* text, void* buffer, int32_t size);

// The line end of the file's first line as a PString ("\n", "\r" or "\r\n")
// in `lineEnd` (at least 3 bytes). 0, or the open's result; a file without
// any CR or LF (or whose read fails) gives the empty line end and -1.
int16_t DetectLineEnd(const char* path, uint8_t* lineEnd);

// The settings' "Create Zip File Container" byte.
uint8_t ZipContainerOn();

// The folder of the merge document's file (without a trailing separator);
// `path` stays unchanged when the job names no document or it has no file.
void DocumentFolder(PathBlock* path);

// `path` := the merge plug-in's work folder (537); null when it gives none.
int16_t UseWorkFolder(PathBlock* path);

// The job file's place and base name: `path` holds the base folder + the job
// name on entry. A job that is not interactive keeps it and gets true. An
// interactive job would ask through the host's save dialog, which a server
// host does not have: then the answer is false (as if the user cancelled),
// and `path` is unchanged.
bool ChooseJobFileLocation(PathBlock* path);

// The font list of 572: entry `index`'s font name (PString, 256 bytes) and
// its file in the element folder (a new path block the caller frees); either
// out may be null. False when `index` is beyond the list.
bool GetFontEntry(int32_t index, uint8_t* fontName, PathBlock* fontFile);

// Calls `visit` with the path of every element file the job file being
// written names: each shared picture's (placed more than once) and each
// other placement's, in that order; placements without a path are passed over.
void ForEachJobFileElement(const std::function<void(const char*)>& visit);

// The driver's display name text is DriverNameText (driver_registration.h).

}  // namespace vespren
