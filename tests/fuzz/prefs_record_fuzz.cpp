// A plug-in's preferences record file: whatever the file holds, the record
// read from it is written back, and that file reads to the same record.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/prefs_file.h"
#include "fuzz_support.h"

namespace {

std::vector<uint8_t> Record(const PrefsTraits& traits) {
    const auto* bytes = static_cast<const uint8_t*>(traits.record);
    return std::vector<uint8_t>(bytes, bytes + traits.recordSize);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::Host& h = FuzzHost();
    const PrefsTraits& traits = ThisPlugInPrefs();
    host::IDFile file;
    GetPrefsFile(traits, &file);
    std::ofstream(file.GetPath(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::memset(traits.record, 0xA5, traits.recordSize);
    ReadPrefsRecord(traits);
    const std::vector<uint8_t> first = Record(traits);
    WritePrefsRecord(traits);
    std::memset(traits.record, 0x5A, traits.recordSize);
    ReadPrefsRecord(traits);
    FUZZ_CHECK(Record(traits) == first, "the record written does not read back");
    // A refused file is kept beside it; the next input starts without the copy.
    std::remove((file.GetPath() + ".bak").c_str());
    h.ClearAlerts();
    return 0;
}
