/*
 * Converts UTF-16 to UTF-8 one unit at a time. Each high surrogate is joined with the low
 * surrogate that follows it, and the conversion stops with false at the first unpaired one.
 * AppendCodePoint chooses one to four bytes by the range of the code point.
 */
#include "wide_text.h"

#include <cstdint>

namespace {

// Example: U+00E9 is below 0x800, so it takes two bytes: 0xC0|3 = 0xC3, then 0x80|0x29 = 0xA9.
void AppendCodePoint(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsHighSurrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

bool WideToUTF8(std::u16string_view wide, std::string& out) {
    out.clear();
    // Three bytes per unit covers the worst case: a lone unit gives at most three bytes, and a
    // pair of two units gives four.
    out.reserve(wide.size() * 3);
    for (size_t i = 0; i < wide.size(); ++i) {
        const char16_t u = wide[i];
        if (IsHighSurrogate(u)) {
            if (i + 1 >= wide.size() || !IsLowSurrogate(wide[i + 1])) return false;
            // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            const char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            AppendCodePoint(out, c);
            ++i;
        } else if (IsLowSurrogate(u)) {
            return false;
        } else {
            AppendCodePoint(out, u);
        }
    }
    return true;
}
