// The application preferences' stored blob.
#include "common/app_prefs.h"
#include "stored_blob_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckStoredForm<PluginAppPrefs>(data, size);
    return 0;
}
