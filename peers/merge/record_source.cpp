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

// Windows-1252's characters for the bytes 0x80 to 0x9F (Latin-1 has control
// codes there); the five bytes it leaves unassigned keep their own code.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendWindows1252AsUtf8(std::string_view bytes, std::string& out) {
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        if (b < 0x80) {
            out += c;
            continue;
        }
        const char16_t u = b < 0xA0 ? kWindows1252High[b - 0x80] : char16_t{b};
        if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        }
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// Whether bytes, fed in pieces, are well-formed UTF-8 (no overlong forms,
// surrogates or code points past U+10FFFF); a character may span two pieces.
class Utf8Check {
public:
    void Feed(std::string_view bytes) {
        for (const char c : bytes) {
            if (!valid_) return;
            const auto b = static_cast<uint8_t>(c);
            if (needed_ > 0) {
                if (b < low_ || b > high_) {
                    valid_ = false;
                    return;
                }
                --needed_;
                low_ = 0x80;
                high_ = 0xBF;
                continue;
            }
            if (b < 0x80) continue;
            low_ = 0x80;
            high_ = 0xBF;
            if (b >= 0xC2 && b <= 0xDF) {
                needed_ = 1;
            } else if (b >= 0xE0 && b <= 0xEF) {
                needed_ = 2;
                if (b == 0xE0) low_ = 0xA0;
                if (b == 0xED) high_ = 0x9F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                needed_ = 3;
                if (b == 0xF0) low_ = 0x90;
                if (b == 0xF4) high_ = 0x8F;
            } else {
                valid_ = false;
            }
        }
    }
    // After the last piece: a character cut off at the end is not valid.
    bool Valid() const { return valid_ && needed_ == 0; }

private:
    bool valid_ = true;
    int needed_ = 0;  // continuation bytes still to come
    uint8_t low_ = 0x80, high_ = 0xBF;  // the range of the next one
};

// Whether the whole file is UTF-8; false when it cannot be read.
bool FileIsUtf8(const std::string& path, bool& utf8, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    Utf8Check check;
    std::string chunk(64 * 1024, '\0');
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        check.Feed(std::string_view(chunk.data(), static_cast<size_t>(in.gcount())));
    }
    utf8 = check.Valid();
    return true;
}

// Splits CSV text into rows, a piece at a time, so that a file can be read
// in chunks: each complete row is added to `rows`, and `emit(rows,
// startOffset)` is told of it with the byte offset where it began (it may
// clear the rows). Rows without any data (blank lines) are skipped.
class CsvRowSplitter {
public:
    // `windows1252`: the text is not UTF-8 and each field's bytes are read as
    // Windows-1252. The characters that split fields and rows are the same
    // single bytes in both.
    CsvRowSplitter(uint64_t startOffset, CsvRows& rows, bool windows1252 = false)
        : offset_(startOffset), rows_(rows), windows1252_(windows1252) {}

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
                    AppendChars(piece.substr(i, end - i));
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
                AppendChars(piece.substr(i, end - i));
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
    void AppendChars(std::string_view chars) {
        if (!windows1252_) return rows_.Append(chars);
        converted_.clear();
        AppendWindows1252AsUtf8(chars, converted_);
        rows_.Append(converted_);
    }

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
    bool windows1252_;
    std::string converted_;
};

// The header's field names, each without the blanks around it: a
// spreadsheet keeps a stray blank typed after a name, which no one sees.
std::vector<std::string> HeaderNames(const CsvRows& rows, size_t row) {
    std::vector<std::string> fields;
    fields.reserve(rows.Fields(row));
    for (size_t column = 0; column < rows.Fields(row); ++column) {
        std::string_view name = rows.Field(row, column);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
        fields.emplace_back(name);
    }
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
bool SplitFile(const std::string& path, uint64_t offset, bool windows1252, CsvRows& rows, Emit&& emit,
               std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    in.seekg(static_cast<std::streamoff>(offset));
    CsvRowSplitter splitter(offset, rows, windows1252);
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
            path, windowStarts[index], windows1252, window,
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
    Utf8Check check;
    check.Feed(text);
    const bool windows1252 = !check.Valid();
    CsvRows rows;
    CsvRowSplitter splitter(0, rows, windows1252);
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
    source.fields = HeaderNames(rows, 0);
    source.windows1252 = windows1252;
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
    // How the file's bytes are read is decided for the whole file, before
    // any field is taken: a file is one spreadsheet's save.
    bool utf8 = true;
    if (!FileIsUtf8(path, utf8, error)) return false;
    source.windows1252 = !utf8;
    bool header = false;
    int32_t records = 0;
    // One row at a time: the records are only counted here.
    CsvRows rows;
    const bool read = SplitFile(
        path, start, source.windows1252, rows,
        [&](CsvRows& row, uint64_t rowStart) {
            if (!header) {
                source.fields = HeaderNames(row, 0);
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
