// The merge data source: a CSV file with a header row of field names, UTF-8,
// fields optionally in double quotes (a doubled quote inside stands for one).
// A file that is not valid UTF-8 is what spreadsheets save as "CSV" on
// Western systems: it is read as Windows-1252 (and the job says so).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kvn_merge {

// Rows of CSV fields, the characters of every field one after another in
// one text: a window of a file's records is read every few hundred records,
// and a string and a list per row, each made and freed again, cost more
// than splitting the rows did.
class CsvRows {
public:
    size_t Size() const { return rowEnds_.size(); }
    bool Empty() const { return rowEnds_.empty(); }
    // How many fields row `row` (0-based) has, and the value in one of its
    // columns (empty past its last field).
    size_t Fields(size_t row) const { return rowEnds_[row] - FirstField(row); }
    std::string_view Field(size_t row, size_t column) const {
        const size_t field = FirstField(row) + column;
        if (field >= rowEnds_[row]) return {};
        const size_t begin = field > 0 ? fieldEnds_[field - 1] : 0;
        return std::string_view(text_).substr(begin, fieldEnds_[field] - begin);
    }
    // Forgets every row, keeping the room for the next ones.
    void Clear() {
        text_.clear();
        fieldEnds_.clear();
        rowEnds_.clear();
    }

    // --- Filled by the splitter, a field's characters at a time -------------
    void Append(std::string_view chars) { text_.append(chars); }
    void EndField() { fieldEnds_.push_back(text_.size()); }
    void EndRow() { rowEnds_.push_back(fieldEnds_.size()); }

private:
    size_t FirstField(size_t row) const { return row > 0 ? rowEnds_[row - 1] : 0; }

    std::string text_;
    std::vector<size_t> fieldEnds_;  // per field: where it ends in text_
    std::vector<size_t> rowEnds_;    // per row: one past its last field in fieldEnds_
};

struct RecordSource {
    std::vector<std::string> fields;  // header row, each name without blanks around it
    bool windows1252 = false;         // the text was not UTF-8: read as Windows-1252
    // Records of a source parsed from text, record 1 first. A source read
    // from a file keeps none: it reads each window of records from the file
    // when asked, so a job's memory does not grow with its data.
    CsvRows records;

    // The field's column, -1 when the header lacks it.
    int32_t FieldIndex(std::string_view name) const;
    // The value of `field` in record `number` (1-based); empty outside the source.
    std::string Value(int32_t number, std::string_view field) const;
    // The value in the field's column (FieldIndex), without a copy: valid
    // until the next record is asked for. Empty outside the source.
    std::string_view ValueAt(int32_t number, int32_t column) const;
    int32_t Count() const { return path.empty() ? static_cast<int32_t>(records.Size()) : fileRecords; }

    // --- A source read from a file ---------------------------------------------
    std::string path;
    int32_t fileRecords = 0;
    // The byte offset of records 1, 1 + kWindowRecords, 1 + 2 * kWindowRecords, ...
    std::vector<uint64_t> windowStarts;
    // The window read last: its first record's number (0: none) and its rows.
    mutable int32_t windowFirst = 0;
    mutable CsvRows window;

private:
    // The rows that hold record `number`, and its row there; null outside the source.
    const CsvRows* Rows(int32_t number, size_t& row) const;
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
