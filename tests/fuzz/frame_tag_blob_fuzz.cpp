// A page item's stored tag data: a value, four texts and a blob.
#include "common/frame_tag_data.h"
#include "stored_blob_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckStoredForm<PluginFrameTagDataPersist>(data, size);
    return 0;
}
