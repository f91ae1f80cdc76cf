#include "record_source.h"

#include <fstream>
#include <sstream>

namespace kvn_merge {

int32_t RecordSource::FieldIndex(std::string_view name) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i] == name) return static_cast<int32_t>(i);
    return -1;
}

std::string RecordSource::Value(int32_t number, std::string_view field) const {
    const int32_t column = FieldIndex(field);
    if (column < 0 || number < 1 || number > Count()) return {};
    const auto& row = records[static_cast<size_t>(number - 1)];
    return static_cast<size_t>(column) < row.size() ? row[static_cast<size_t>(column)] : std::string{};
}

bool ParseRecordSource(std::string_view text, RecordSource& source, std::string& error) {
    source = RecordSource{};
    // A byte-order mark is not part of the first field's name.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    bool rowHasData = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            rowHasData = true;
        } else if (c == ',') {
            row.push_back(std::move(field));
            field.clear();
            rowHasData = true;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            if (rowHasData || !field.empty()) {
                row.push_back(std::move(field));
                rows.push_back(std::move(row));
            }
            field.clear();
            row.clear();
            rowHasData = false;
        } else {
            field += c;
            rowHasData = true;
        }
    }
    if (quoted) {
        error = "a quoted field is not closed";
        return false;
    }
    if (rowHasData || !field.empty()) {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    if (rows.empty()) {
        error = "no header row";
        return false;
    }
    source.fields = std::move(rows.front());
    source.records.assign(std::make_move_iterator(rows.begin() + 1), std::make_move_iterator(rows.end()));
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
    std::string text;
    return ReadTextFile(path, text, error) && ParseRecordSource(text, source, error);
}

std::string FillPlaceholders(std::string_view text, const RecordSource& source, int32_t record, int32_t& missing) {
    static constexpr std::string_view kOpen = "\xC2\xAB";   // «
    static constexpr std::string_view kClose = "\xC2\xBB";  // »
    std::string out;
    out.reserve(text.size());
    size_t at = 0;
    while (at < text.size()) {
        const size_t open = text.find(kOpen, at);
        const size_t close = open == std::string_view::npos ? open : text.find(kClose, open + kOpen.size());
        if (close == std::string_view::npos) break;
        out.append(text.substr(at, open - at));
        const std::string_view name = text.substr(open + kOpen.size(), close - open - kOpen.size());
        if (source.FieldIndex(name) >= 0) {
            out += source.Value(record, name);
        } else {
            ++missing;
            out.append(text.substr(open, close + kClose.size() - open));
        }
        at = close + kClose.size();
    }
    out.append(text.substr(at));
    return out;
}

}  // namespace kvn_merge
