#include "job_file/postscript_text.h"

#include <array>
#include <string_view>

namespace vespren {
namespace {

// Table: byte => how a name carries it. A name passes here a byte at a time
// for every element it names.
enum class NameByte : unsigned char { kKept, kUnderscore, kEscaped };

constexpr std::array<NameByte, 256> kNameBytes = [] {
    std::array<NameByte, 256> bytes{};
    for (int c = 0; c < 256; ++c)
        bytes[static_cast<size_t>(c)] = c < 0x21 || c >= 0x7F ? NameByte::kEscaped : NameByte::kKept;
    // White space and delimiters end a name; they have always been "_",
    // which keeps the names of plain ASCII jobs as they were.
    for (const unsigned char c : std::string_view("\0\t\n\f\r ()<>[]{}/%", 16))
        bytes[c] = NameByte::kUnderscore;
    return bytes;
}();

constexpr char kHexDigits[] = "0123456789ABCDEF";

}  // namespace

void AppendPostScriptName(std::string& out, std::string_view text) {
    // The room is made once, not per byte: at most three bytes out for one in.
    const size_t at = out.size();
    out.resize(at + 3 * text.size());
    char* to = out.data() + at;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (kNameBytes[byte]) {
            case NameByte::kKept: *to++ = c; break;
            case NameByte::kUnderscore: *to++ = '_'; break;
            case NameByte::kEscaped:
                *to++ = '#';
                *to++ = kHexDigits[byte >> 4];
                *to++ = kHexDigits[byte & 0xF];
                break;
        }
    }
    out.resize(static_cast<size_t>(to - out.data()));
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
