// Jolex's preferences file as the XML reader takes it: whatever is accepted
// is written, and what is written reads back to the same record and the same
// text.
#include "fuzz_support.h"
#include "jolex_prefs.h"
#include "jolex_prefs_file.h"

namespace {

void Clear() {
    Prefs() = JolexPrefs{};
    CommunicationMethods().clear();
    ScriptMappings().clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Clear();
    if (!ReadPrefsFromText(FuzzText(data, size))) return 0;
    const std::string written = PrefsXmlText();
    Clear();
    FUZZ_CHECK(ReadPrefsFromText(written), written);
    const std::string again = PrefsXmlText();
    FUZZ_CHECK(again == written, written + "\n----\n" + again);
    return 0;
}
