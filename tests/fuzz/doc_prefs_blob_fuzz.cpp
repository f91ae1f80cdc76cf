// The document preferences' stored form: two int16 values and a blob.
#include "common/doc_prefs.h"
#include "stored_blob_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckStoredForm<PluginDocPrefs>(data, size);
    return 0;
}
