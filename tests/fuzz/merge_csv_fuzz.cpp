// The merge stand-in's CSV data source, and the placeholders filled from it.
#include "fuzz_support.h"
#include "record_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kvn_merge::RecordSource source;
    std::string error;
    if (!kvn_merge::ParseRecordSource(FuzzText(data, size), source, error)) return 0;
    FUZZ_CHECK(!source.fields.empty(), "accepted without a header");
    // Every record's values, through the field names and through placeholders.
    std::string text;
    for (const std::string& field : source.fields) text += "\xC2\xAB" + field + "\xC2\xBB";
    for (int32_t record = 0; record <= source.Count() + 1 && record < 64; ++record) {
        int32_t missing = 0;
        kvn_merge::FillPlaceholders(text, source, record, missing);
        for (const std::string& field : source.fields) source.Value(record, field);
    }
    return 0;
}
