/*
 * Reports how many bytes of physical memory are available to new work: on Windows from the global
 * memory status, elsewhere from the MemAvailable line of /proc/meminfo, falling back to the
 * kernel's free-RAM count when that line is missing or cannot be read.
 */
#include "platform/memory_status.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/sysinfo.h>

#include <fstream>
#include <string>
#endif

namespace platform {

#if defined(_WIN32)

uint64_t AvailablePhysicalBytes() {
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullAvailPhys : 0;
}

#else

namespace {

// MemAvailable counts reclaimable caches as well, as the Windows reading does;
// kernels before 3.14 lack the line.
bool ReadMemAvailable(uint64_t& bytes) {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kibibytes = 0;
    std::string unit;
    while (meminfo >> key >> kibibytes) {
        // Each line reads as key, number, unit; getline drops the rest of the line (the "kB") so
        // that the next read starts at a key, and a value that is not a number ends the loop,
        // which leads to the fallback.
        std::getline(meminfo, unit);
        if (key == "MemAvailable:") {
            bytes = kibibytes * 1024;
            return true;
        }
    }
    return false;
}

}  // namespace

uint64_t AvailablePhysicalBytes() {
    uint64_t bytes = 0;
    if (ReadMemAvailable(bytes)) return bytes;
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    // freeram counts units of mem_unit bytes, so the product gives bytes.
    return static_cast<uint64_t>(info.freeram) * info.mem_unit;
}

#endif

}  // namespace platform
