#include "job_file/postscript_text.h"

namespace vespren {
namespace {

bool EndsPostScriptName(char c) {
    switch (c) {
        case '\0':
        case '\t':
        case '\n':
        case '\f':
        case '\r':
        case ' ':
        case '(':
        case ')':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
        case '/':
        case '%': return true;
        default: return false;
    }
}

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
