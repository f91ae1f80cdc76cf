// The operating system's reading of physical memory, kept apart from the
// runtime so that only this file knows the platform.
#pragma once

#include <cstdint>

namespace platform {

// Physical memory available to new work, in bytes; 0 when the system gives no reading.
uint64_t AvailablePhysicalBytes();

}  // namespace platform
