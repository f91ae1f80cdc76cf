// The merge data source: a CSV file with a header row of field names, UTF-8,
// fields optionally in double quotes (a doubled quote inside stands for one).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvn_merge {

using CsvRow = std::vector<std::string>;

struct RecordSource {
    std::vector<std::string> fields;  // header row
    // Records of a source parsed from text, record 1 first. A source read
    // from a file keeps none: it reads each window of records from the file
    // when asked, so a job's memory does not grow with its data.
    std::vector<CsvRow> records;

    // The field's column, -1 when the header lacks it.
    int32_t FieldIndex(std::string_view name) const;
    // The value of `field` in record `number` (1-based); empty outside the source.
    std::string Value(int32_t number, std::string_view field) const;
    // The value in the field's column (FieldIndex), without a copy: valid
    // until the next record is asked for. Empty outside the source.
    std::string_view ValueAt(int32_t number, int32_t column) const;
    int32_t Count() const { return path.empty() ? static_cast<int32_t>(records.size()) : fileRecords; }

    // --- A source read from a file ---------------------------------------------
    std::string path;
    int32_t fileRecords = 0;
    // The byte offset of records 1, 1 + kWindowRecords, 1 + 2 * kWindowRecords, ...
    std::vector<uint64_t> windowStarts;
    // The window read last: its first record's number (0: none) and its rows.
    mutable int32_t windowFirst = 0;
    mutable std::vector<CsvRow> window;

private:
    const CsvRow* Row(int32_t number) const;
};

// Records read from the file at a time.
inline constexpr int32_t kWindowRecords = 256;

// Parses CSV text; false with the reason in `error` (an unclosed quote, a
// missing header).
bool ParseRecordSource(std::string_view text, RecordSource& source, std::string& error);
// Reads the file's header and counts its records; the records themselves are
// read when asked for. The same failures as ParseRecordSource, and "cannot
// read <path>".
bool ReadRecordSource(const std::string& path, RecordSource& source, std::string& error);
// The whole file as bytes; false with "cannot read <path>" in `error`.
bool ReadTextFile(const std::string& path, std::string& text, std::string& error);

// A text cut at its «Name» placeholders, each name looked up in a source's
// header once: the merge fills the same template text for every record.
// The views are into the text, which must outlive it.
struct Placeholders {
    struct Part {
        std::string_view before;       // the text up to the placeholder
        std::string_view placeholder;  // «Name» as it stands
        int32_t column;                // the field's column, -1 when the source lacks it
    };
    std::vector<Part> parts;
    std::string_view after;  // the text after the last placeholder
};
Placeholders FindPlaceholders(std::string_view text, const RecordSource& source);
// The text with its placeholders replaced by the record's values, into `out`
// (its storage reused); `missing` counts placeholders whose field the source
// lacks (they stay as they are).
void FillPlaceholders(const Placeholders& text, const RecordSource& source, int32_t record, int32_t& missing,
                      std::string& out);
// Both at once.
std::string FillPlaceholders(std::string_view text, const RecordSource& source, int32_t record, int32_t& missing);

}  // namespace kvn_merge
