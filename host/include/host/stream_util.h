// File streams of the host: a file read or written through IPMStream.
#pragma once

#include <cstdint>

#include "host/id_file.h"
#include "host/pm_stream.h"

namespace host {

// Open modes.
inline constexpr uint32_t kOpenIn = 1;   // read from the start of an existing file
inline constexpr uint32_t kOpenOut = 2;  // create the file, or replace what it held
// Type and creator of a file; '????' (any) is the default. They are accepted
// for the desktop hosts' sake; files here carry neither.
inline constexpr uint32_t kAnyFileType = 0x3F3F3F3F;
inline constexpr uint32_t kAnyFileCreator = 0x3F3F3F3F;

struct StreamUtil {
    // A counted reading stream over the file, or null when it cannot be
    // opened. The caller releases it (InterfacePtr<IPMStream>).
    static IPMStream* CreateFileStreamRead(const IDFile& file, uint32_t mode = kOpenIn,
                                           uint32_t fileType = kAnyFileType, uint32_t creator = kAnyFileCreator);
    // A counted writing stream, or null when the file cannot be created (a
    // missing folder is not created).
    static IPMStream* CreateFileStreamWrite(const IDFile& file, uint32_t mode = kOpenOut,
                                            uint32_t fileType = kAnyFileType, uint32_t creator = kAnyFileCreator);
};

}  // namespace host
