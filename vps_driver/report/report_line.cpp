#include "report/report_line.h"

#include <charconv>
#include <cstring>

#include "common/text_conversion.h"

namespace vespren {
namespace {

constexpr char kTab = '\t';
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
// Room the closing CR keeps free.
constexpr size_t kTextRoom = kReportLineBytes - 1;

}  // namespace

ReportLine::ReportLine() : used_(1) { bytes_[0] = kTab; }

ReportLine& ReportLine::Append(std::string_view text) {
    if (full_) return *this;
    const size_t room = kTextRoom - used_;
    size_t take = text.size();
    if (take > room) {
        take = Utf8CutLength(text, room);
        full_ = true;
    }
    // A CR ends an entry of the list and an LF a line of the report: inside
    // a name (a per-record file name may hold either) they are blanks, so one
    // entry stays one line.
    for (size_t i = 0; i < take; ++i) {
        const char c = text[i];
        bytes_[used_ + i] = c == kCarriageReturn || c == kLineFeed ? ' ' : c;
    }
    used_ += take;
    return *this;
}

ReportLine& ReportLine::Append(int32_t number) {
    char digits[12];
    const auto result = std::to_chars(digits, digits + sizeof digits, number);
    return Append(std::string_view(digits, static_cast<size_t>(result.ptr - digits)));
}

std::string_view ReportLine::Finish() {
    bytes_[used_] = kCarriageReturn;
    return {bytes_, used_ + 1};
}

}  // namespace vespren
