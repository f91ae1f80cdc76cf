// One line of a report list, built in a fixed buffer: a TAB, the text and a
// CR, at most 255 bytes in all. Every append is bounded, so no piece of text
// can run past the buffer, and a cut never splits a UTF-8 character. CR and
// LF in a text are written as blanks: the line is one entry, whatever it names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vespren {

inline constexpr size_t kReportLineBytes = 255;

class ReportLine {
public:
    ReportLine();

    // Appends as much of `text` as fits before the closing CR. Once a piece
    // was cut the line is full, and later pieces add nothing.
    ReportLine& Append(std::string_view text);
    ReportLine& Append(int32_t number);

    // The finished line, CR included; it stays valid while the line lives.
    std::string_view Finish();

private:
    char bytes_[kReportLineBytes];
    size_t used_;
    bool full_ = false;
};

}  // namespace vespren
