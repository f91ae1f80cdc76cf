// The host's document file: a text the reader accepts writes back to a text
// that reads again to the very same text.
#include "fuzz_support.h"
#include "host/uid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::Host& h = FuzzHost();
    const host::UIDRef doc = h.NewDocument(FuzzText(data, size));
    if (doc.IsNil()) return 0;
    const std::string written = h.DocumentText(doc);
    h.CloseDocument(doc);
    const host::UIDRef again = h.NewDocument(written);
    FUZZ_CHECK(!again.IsNil(), written);
    const std::string rewritten = h.DocumentText(again);
    h.CloseDocument(again);
    FUZZ_CHECK(rewritten == written, written + "\n----\n" + rewritten);
    return 0;
}
