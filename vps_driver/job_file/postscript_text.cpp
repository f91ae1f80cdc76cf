#include "job_file/postscript_text.h"

#include <array>
#include <string_view>

namespace vespren {
namespace {

// The bytes that would end a PostScript name, as a table: a name passes
// here a byte at a time for every placement.
constexpr std::array<bool, 256> kEndsPostScriptName = [] {
    std::array<bool, 256> ends{};
    for (const unsigned char c : std::string_view("\0\t\n\f\r ()<>[]{}/%", 16)) ends[c] = true;
    return ends;
}();

bool EndsPostScriptName(char c) { return kEndsPostScriptName[static_cast<unsigned char>(c)]; }

}  // namespace

void AppendPostScriptName(std::string& out, std::string_view text) {
    // One byte out for each byte in: the room is made once, not per byte
    // (every element's name passes here once per placement).
    const size_t at = out.size();
    out.resize(at + text.size());
    char* to = out.data() + at;
    for (const char c : text) *to++ = EndsPostScriptName(c) ? '_' : c;
}

void AppendPostScriptString(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
            case '(':
            case ')':
            case '\\':
                out += '\\';
                out += c;
                break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default: out += c;
        }
    }
}

std::string_view ElementNameOfFile(std::string_view fileName) {
    if (fileName.ends_with(".eps") || fileName.ends_with(".pdf")) return fileName.substr(0, fileName.size() - 4);
    if (fileName.ends_with(".ps")) return fileName.substr(0, fileName.size() - 3);
    return fileName;
}

}  // namespace vespren
