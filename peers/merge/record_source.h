// The merge data source: a CSV file with a header row of field names, UTF-8,
// fields optionally in double quotes (a doubled quote inside stands for one).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvn_merge {

struct RecordSource {
    std::vector<std::string> fields;               // header row
    std::vector<std::vector<std::string>> records;  // record 1 is records[0]

    // The field's column, -1 when the header lacks it.
    int32_t FieldIndex(std::string_view name) const;
    // The value of `field` in record `number` (1-based); empty outside the source.
    std::string Value(int32_t number, std::string_view field) const;
    int32_t Count() const { return static_cast<int32_t>(records.size()); }
};

// Parses CSV text; false with the reason in `error` (an unclosed quote, a
// missing header).
bool ParseRecordSource(std::string_view text, RecordSource& source, std::string& error);
bool ReadRecordSource(const std::string& path, RecordSource& source, std::string& error);
// The whole file as bytes; false with "cannot read <path>" in `error`.
bool ReadTextFile(const std::string& path, std::string& text, std::string& error);

// «Name» placeholders replaced by the record's values; `missing` counts
// placeholders whose field the source lacks (they stay as they are).
std::string FillPlaceholders(std::string_view text, const RecordSource& source, int32_t record, int32_t& missing);

}  // namespace kvn_merge
