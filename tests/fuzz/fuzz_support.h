// What the fuzz targets share: a started host kept from input to input (a
// host per input would make every run a start-up), and the check that turns a
// broken promise of the code into a finding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/host_runtime.h"

// A started host with the memory service, kept from input to input (renewed
// now and then in a long run).
host::Host& FuzzHost();
namespace host {
class IPlugIn;
}
// The same, with one plug-in's code running in the target itself (the plug-in
// whose code the target calls, so its classes and interfaces are there).
host::Host& FuzzHost(host::IPlugIn* inProcess);

// Stops the run as a crash would, so the fuzzer keeps the input.
[[noreturn]] void FuzzFinding(const char* what, const std::string& detail = "");
#define FUZZ_CHECK(condition, detail) \
    do {                              \
        if (!(condition)) FuzzFinding(#condition, detail); \
    } while (0)

inline std::string FuzzText(const uint8_t* data, size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
