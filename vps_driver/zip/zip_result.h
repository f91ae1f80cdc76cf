// The zip writer's result codes.
#pragma once

#include <cstdint>

namespace vespren {

using ZipResult = int32_t;

inline constexpr ZipResult kZipOk = 0;
// A file could not be created or opened, its information could not be read,
// or reading it failed.
inline constexpr ZipResult kZipFileFailed = 0x200;
// Writing to the container failed, the compressor stopped, or the entry
// would not fit the container's 32-bit sizes and offsets or 16-bit count.
inline constexpr ZipResult kZipWriteFailed = 0x400;
// Bad argument: no source path, or an entry name that is empty, cannot be
// converted, is too long or would extract outside its folder.
inline constexpr ZipResult kZipBadArgument = 0x10000;

}  // namespace vespren
