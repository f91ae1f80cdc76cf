#include "record_source.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

namespace kvn_merge {

int32_t RecordSource::FieldIndex(std::string_view name) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == name) return static_cast<int32_t>(i);
    return -1;
}

namespace {

// Splits CSV text into rows, a piece at a time, so that a file can be read
// in chunks: each complete row is added to `rows`, and `emit(rows,
// startOffset)` is told of it with the byte offset where it began (it may
// clear the rows). Rows without any data (blank lines) are skipped.
class CsvRowSplitter {
public:
    CsvRowSplitter(uint64_t startOffset, CsvRows& rows) : offset_(startOffset), rows_(rows) {}

    // `emit` returns false to stop; Feed then returns false.
    template <class Emit>
    bool Feed(std::string_view piece, Emit&& emit) {
        const uint64_t base = offset_;
        offset_ += piece.size();
        for (size_t i = 0; i < piece.size(); ++i) {
            const char c = piece[i];
            const uint64_t at = base + i;
            if (afterCr_) {
                afterCr_ = false;
                if (c == '\n') continue;
            }
            if (quoteInQuotes_) {
                quoteInQuotes_ = false;
                if (c == '"') {
                    rows_.Append("\"");
                    continue;
                }
                quoted_ = false;  // the quote closed the field; c is outside it
            } else if (quoted_) {
                if (c == '"') {
                    quoteInQuotes_ = true;
                } else {
                    // Up to the next quote everything is the field's.
                    const size_t end = std::min(piece.find('"', i), piece.size());
                    rows_.Append(piece.substr(i, end - i));
                    i = end - 1;
                }
                continue;
            }
            if (c == '\r' || c == '\n') {
                afterCr_ = c == '\r';
                // Every character of a row's fields, and every comma and
                // quote, marks the row as one with data.
                if (rowHasData_) {
                    rows_.EndField();
                    if (!EmitRow(emit)) return false;
                }
                rowHasData_ = false;
                continue;
            }
            if (!rowHasData_) rowStart_ = at;
            rowHasData_ = true;
            if (c == '"') {
                quoted_ = true;
            } else if (c == ',') {
                rows_.EndField();
            } else {
                // Up to the next quote, comma or line end everything is the field's.
                size_t end = i + 1;
                while (end < piece.size() && !EndsRun(piece[end])) ++end;
                rows_.Append(piece.substr(i, end - i));
                i = end - 1;
            }
        }
        return true;
    }

    // The end of the text: false for a quoted field left open; else the last
    // row (one without a line end) is added and `emit` told.
    template <class Emit>
    bool Finish(Emit&& emit) {
        if (quoteInQuotes_) quoted_ = false;
        if (quoted_) return false;
        if (rowHasData_) {
            rows_.EndField();
            EmitRow(emit);
        }
        return true;
    }

private:
    // Whether `c` ends a run of an unquoted field's characters.
    static bool EndsRun(char c) { return c == '"' || c == ',' || c == '\r' || c == '\n'; }

    template <class Emit>
    bool EmitRow(Emit& emit) {
        rows_.EndRow();
        return emit(rows_, rowStart_);
    }

    uint64_t offset_;
    uint64_t rowStart_ = 0;
    CsvRows& rows_;
    bool quoted_ = false;
    bool quoteInQuotes_ = false;  // a quote inside quotes: closing, or the first of two
    bool afterCr_ = false;
    bool rowHasData_ = false;
};

// The fields of row `row` as strings of their own (a header).
std::vector<std::string> RowStrings(const CsvRows& rows, size_t row) {
    std::vector<std::string> fields;
    fields.reserve(rows.Fields(row));
    for (size_t column = 0; column < rows.Fields(row); ++column) fields.emplace_back(rows.Field(row, column));
    return fields;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// Bytes read from the file at a time.
constexpr size_t kChunkBytes = 64 * 1024;
constexpr const char* kOpenQuoteError = "a quoted field is not closed";
constexpr const char* kNoHeaderError = "no header row";

// Feeds the file from `offset` to the splitter, which adds its rows to
// `rows`, until `emit` stops it or the file ends; false when the file cannot
// be read or a quote stays open.
template <class Emit>
bool SplitFile(const std::string& path, uint64_t offset, CsvRows& rows, Emit&& emit, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    in.seekg(static_cast<std::streamoff>(offset));
    CsvRowSplitter splitter(offset, rows);
    // Not filled first: read overwrites what it returns.
    const std::unique_ptr<char[]> chunk(new char[kChunkBytes]);
    while (in) {
        in.read(chunk.get(), static_cast<std::streamsize>(kChunkBytes));
        const auto got = static_cast<size_t>(in.gcount());
        if (got == 0) break;
        if (!splitter.Feed(std::string_view(chunk.get(), got), emit)) return true;
    }
    if (!splitter.Finish(emit)) {
        error = kOpenQuoteError;
        return false;
    }
    return true;
}

}  // namespace

const CsvRows* RecordSource::Rows(int32_t number, size_t& row) const {
    if (number < 1 || number > Count()) return nullptr;
    if (path.empty()) {
        row = static_cast<size_t>(number - 1);
        return &records;
    }
    const int32_t first = (number - 1) / kWindowRecords * kWindowRecords + 1;
    if (windowFirst != first) {
        window.Clear();
        windowFirst = 0;
        const size_t index = static_cast<size_t>((first - 1) / kWindowRecords);
        if (index >= windowStarts.size()) return nullptr;
        std::string error;
        SplitFile(
            path, windowStarts[index], window,
            [&](const CsvRows& rows, uint64_t) { return rows.Size() < static_cast<size_t>(kWindowRecords); }, error);
        windowFirst = first;
    }
    row = static_cast<size_t>(number - first);
    return row < window.Size() ? &window : nullptr;
}

std::string_view RecordSource::ValueAt(int32_t number, int32_t column) const {
    if (column < 0) return {};
    size_t row = 0;
    const CsvRows* rows = Rows(number, row);
    return rows != nullptr ? rows->Field(row, static_cast<size_t>(column)) : std::string_view();
}

std::string RecordSource::Value(int32_t number, std::string_view field) const {
    return std::string(ValueAt(number, FieldIndex(field)));
}

bool ParseRecordSource(std::string_view text, RecordSource& source, std::string& error) {
    source = RecordSource{};
    // A byte-order mark is not part of the first field's name.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
    CsvRows rows;
    CsvRowSplitter splitter(0, rows);
    const auto keep = [](const CsvRows&, uint64_t) { return true; };
    splitter.Feed(text, keep);
    if (!splitter.Finish(keep)) {
        error = kOpenQuoteError;
        return false;
    }
    if (rows.Empty()) {
        error = kNoHeaderError;
        return false;
    }
    source.fields = RowStrings(rows, 0);
    for (size_t row = 1; row < rows.Size(); ++row) {
        for (size_t column = 0; column < rows.Fields(row); ++column) {
            source.records.Append(rows.Field(row, column));
            source.records.EndField();
        }
        source.records.EndRow();
    }
    return true;
}

bool ReadTextFile(const std::string& path, std::string& text, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    return true;
}

bool ReadRecordSource(const std::string& path, RecordSource& source, std::string& error) {
    source = RecordSource{};
    uint64_t start = 0;
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = "cannot read " + path;
            return false;
        }
        char head[3] = {};
        in.read(head, sizeof head);
        if (std::string_view(head, static_cast<size_t>(in.gcount())) == kByteOrderMark) start = kByteOrderMark.size();
    }
    bool header = false;
    int32_t records = 0;
    // One row at a time: the records are only counted here.
    CsvRows rows;
    const bool read = SplitFile(
        path, start, rows,
        [&](CsvRows& row, uint64_t rowStart) {
            if (!header) {
                source.fields = RowStrings(row, 0);
                header = true;
            } else {
                if (records % kWindowRecords == 0) source.windowStarts.push_back(rowStart);
                ++records;
            }
            row.Clear();
            return true;
        },
        error);
    if (!read) return false;
    if (!header) {
        error = kNoHeaderError;
        return false;
    }
    source.path = path;
    source.fileRecords = records;
    return true;
}

Placeholders FindPlaceholders(std::string_view text, const RecordSource& source) {
    static constexpr std::string_view kOpen = "\xC2\xAB";   // «
    static constexpr std::string_view kClose = "\xC2\xBB";  // »
    Placeholders found;
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find(kOpen, at);
        const size_t close = open == std::string_view::npos ? open : text.find(kClose, open + kOpen.size());
        if (close == std::string_view::npos) break;
        const std::string_view name = text.substr(open + kOpen.size(), close - open - kOpen.size());
        found.parts.push_back({text.substr(at, open - at), text.substr(open, close + kClose.size() - open),
                               source.FieldIndex(name)});
        at = close + kClose.size();
    }
    found.after = text.substr(std::min(at, text.size()));
    return found;
}

void FillPlaceholders(const Placeholders& text, const RecordSource& source, int32_t record, int32_t& missing,
                      std::string& out) {
    out.clear();
    for (const Placeholders::Part& part : text.parts) {
        out += part.before;
        if (part.column >= 0) {
            out += source.ValueAt(record, part.column);
        } else {
            ++missing;
            out += part.placeholder;
        }
    }
    out += text.after;
}

std::string FillPlaceholders(std::string_view text, const RecordSource& source, int32_t record, int32_t& missing) {
    std::string out;
    out.reserve(text.size());
    FillPlaceholders(FindPlaceholders(text, source), source, record, missing, out);
    return out;
}

}  // namespace kvn_merge
