#include "report/report_lists.h"

#include <cstring>
#include <string>
#include <vector>

#include "report/report_line.h"

namespace vespren {
namespace {

constexpr char kCarriageReturn = '\r';
// Lines at which the files list starts to drop its middle names.
constexpr int32_t kFilesListCap = 10;
// The first names always kept.
constexpr int32_t kKeptFirstNames = 3;
constexpr std::string_view kMarkerLine = "\t...\r";

std::string_view ListBytes(MemHandle list) {
    if (list == nullptr || *list == nullptr) return {};
    return {static_cast<const char*>(*list), static_cast<size_t>(HandleSize(list))};
}

// The list's lines, each with its CR.
std::vector<std::string_view> Lines(std::string_view bytes) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find(kCarriageReturn, start);
        end = end == std::string_view::npos ? bytes.size() : end + 1;
        lines.push_back(bytes.substr(start, end - start));
        start = end;
    }
    return lines;
}

// Replaces the whole content of the list; unchanged when memory is short.
void ReplaceContent(MemHandle list, const std::string& content) {
    ResizeHandle(list, static_cast<uint32_t>(content.size()));
    if (LastMemError() != kNoErr) return;
    std::memcpy(*list, content.data(), content.size());
}

}  // namespace

void AppendReportLine(MemHandle list, std::string_view text) {
    if (list == nullptr) return;
    ReportLine line;
    const std::string_view bytes = line.Append(text).Finish();
    AppendBytesToHandle(bytes.data(), list, static_cast<int32_t>(bytes.size()));
}

void AppendFileLine(MemHandle list, std::string_view name) {
    if (list == nullptr || name.empty()) return;
    ReportLine line;
    const std::string_view newLine = line.Append(name).Finish();
    const std::vector<std::string_view> lines = Lines(ListBytes(list));
    size_t marker = lines.size();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == kMarkerLine) marker = i;

    if (marker == lines.size() && static_cast<int32_t>(lines.size()) < kFilesListCap) {
        AppendBytesToHandle(newLine.data(), list, static_cast<int32_t>(newLine.size()));
        return;
    }
    std::string content;
    if (marker == lines.size()) {
        // Ten lines, no marker yet: names 1-3, the marker, the last two names.
        for (int32_t i = 0; i < kKeptFirstNames; ++i) content += lines[static_cast<size_t>(i)];
        content += kMarkerLine;
        for (size_t i = lines.size() - 2; i < lines.size(); ++i) content += lines[i];
    } else {
        // The oldest name after the marker makes room for the new one.
        for (size_t i = 0; i < lines.size(); ++i)
            if (i != marker + 1) content += lines[i];
    }
    content += newLine;
    ReplaceContent(list, content);
}

int32_t ReportLineCount(MemHandle list) { return static_cast<int32_t>(Lines(ListBytes(list)).size()); }

}  // namespace vespren
