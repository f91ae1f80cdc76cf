// The connection override file beside the plug-ins, line by line.
#include <cstdio>
#include <memory>

#include "connect_settings.h"
#include "fuzz_support.h"

namespace {
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string text = FuzzText(data, size);
    std::unique_ptr<std::FILE, FileCloser> file(fmemopen(text.data(), text.size(), "r"));
    if (!file) return 0;
    ConnectSettings settings;
    settings.url = "start";
    ApplyConnectOverrides(file.get(), settings);
    // A url comes from one word of one line.
    FUZZ_CHECK(settings.url.size() <= kOverrideWordLimit || settings.url == "start", settings.url);
    return 0;
}
