/*
 * Turns a UTF-8 entry name into the single-byte code page 437 form stored in a zip header, and
 * tests a name's suffix. MakeEntryName decodes the name to UTF-16, turns backslashes into slashes,
 * maps each character through ToCodePage437, and then rejects names that are too long or that
 * LeavesFolder flags. IsStoredName compares the last dot suffix against a fixed list.
 */
#include "zip/entry_name.h"

#include <array>
#include <string>

#include "common/text_conversion.h"

namespace vespren {
namespace {

// Table: code page 437 byte - 128 => its character.
constexpr char16_t kUpperHalf[128] = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',  // 80
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',  // 88
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',  // 90
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',  // 98
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',  // A0
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',  // A8
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',  // B0
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',  // B8
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',  // C0
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',  // C8
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',  // D0
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',  // D8
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',  // E0
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',  // E8
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',  // F0
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',  // F8
};

// ASCII passes through unchanged. Other characters are found by a linear search of the table, so
// U+00E9 sits at index 2 and becomes byte 0x82. Any character the table lacks becomes '_'.
char ToCodePage437(char16_t c) {
    if (c < 128) return static_cast<char>(c);
    for (int i = 0; i < 128; ++i)
        if (kUpperHalf[i] == c) return static_cast<char>(128 + i);
    return '_';
}

// Splits on '/' and flags a leading slash or any segment that is exactly "..": "a/../b" yields "a"
// and then "..", so it answers true. Since `start` may equal the size, the empty segment after a
// trailing slash is also checked, and it passes.
bool LeavesFolder(std::string_view name) {
    if (!name.empty() && name.front() == '/') return true;
    size_t start = 0;
    while (start <= name.size()) {
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

// `name` is cleared first and again on rejection, so a failed call never leaves a partial name.
// Each character becomes one byte, so the length limit counts characters.
ZipResult MakeEntryName(std::string_view utf8, std::string* name) {
    name->clear();
    if (utf8.empty()) return kZipBadArgument;
    std::u16string wide;
    if (!UTF8ToWide(utf8, wide)) return kZipBadArgument;
    for (size_t i = 0; i < wide.size(); ++i) {
        char16_t c = wide[i];
        // A character beyond U+FFFF is one character, so one "_".
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size()) ++i;
        if (c == u'\\') c = u'/';
        name->push_back(ToCodePage437(c));
    }
    if (name->size() > kMaxEntryNameBytes || LeavesFolder(*name)) {
        name->clear();
        return kZipBadArgument;
    }
    return kZipOk;
}

// Only the text after the last dot counts, so "x.tar.gz" matches ".gz". Case is ignored for ASCII
// letters only, so "A.ZIP" matches.
bool IsStoredName(std::string_view name) {
    static constexpr std::array<std::string_view, 8> kStoredSuffixes = {".Z",   ".zip", ".zoo", ".arc",
                                                                        ".lzh", ".arj", ".gz",  ".tgz"};
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return false;
    const std::string_view suffix = name.substr(dot);
    for (std::string_view s : kStoredSuffixes) {
        if (s.size() != suffix.size()) continue;
        bool same = true;
        for (size_t i = 0; i < s.size() && same; ++i) {
            const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
            same = lower(s[i]) == lower(suffix[i]);
        }
        if (same) return true;
    }
    return false;
}

}  // namespace vespren
