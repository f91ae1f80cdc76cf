/*
 * UTF-8 and UTF-16 conversion for PMString, which keeps its text as UTF-16. Conversion never
 * fails: each malformed UTF-8 sequence becomes U+FFFD after consuming one byte, and each unpaired
 * UTF-16 surrogate becomes U+FFFD, so both directions accept any input. IsValidUtf8 reuses the
 * same decoder to tell input that spelled U+FFFD from bytes that were replaced. Translation goes
 * through the current Host at most once per string.
 */
#include "host/pm_string.h"

#include <cstdint>

#include "host/host_runtime.h"

namespace host {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one UTF-8 sequence at `i`; advances `i`. Overlong forms, surrogates
// and values past U+10FFFF decode as U+FFFD and consume one byte.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    // The lead byte gives the length, its payload bits and the smallest value that length may
    // carry: C3 A9 gives length 2, payload 0x03, then (0x03 << 6) | 0x29 = 0xE9.
    int length = 0;
    char32_t cp = 0;
    char32_t minimum = 0;
    if ((b0 & 0xE0) == 0xC0) {
        length = 2, cp = b0 & 0x1F, minimum = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        length = 3, cp = b0 & 0x0F, minimum = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        length = 4, cp = b0 & 0x07, minimum = 0x10000;
    } else {
        // A continuation byte (10xxxxxx) or a lead byte F8 to FF cannot start a sequence.
        ++i;
        return kReplacement;
    }
    // A sequence cut off by the end of the input.
    if (i + length > s.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // C0 80 decodes to 0, below the minimum 0x80, and is refused; F4 90 80 80 gives 0x110000, past
    // the last code point.
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return cp;
}

// Its one caller passes no surrogate and nothing past U+10FFFF, so these four branches cover every
// value it gives.
void EncodeUtf8(char32_t cp, std::string& out) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    Utf8ToUtf16(utf8, out);
    return out;
}

void Utf8ToUtf16(std::string_view utf8, std::u16string& out) {
    out.clear();
    // Always enough: each UTF-8 byte yields at most one UTF-16 unit (four bytes give two, a
    // replaced byte one).
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = DecodeUtf8(utf8, i);
        // Values past U+FFFF become a surrogate pair: U+1F600 gives v = 0xF600, hence 0xD800 +
        // 0x3D and 0xDC00 + 0x200.
        if (cp >= 0x10000) {
            const char32_t v = cp - 0x10000;
            out += static_cast<char16_t>(0xD800 + (v >> 10));
            out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    Utf16ToUtf8(utf16, out);
    return out;
}

void Utf16ToUtf8(std::u16string_view utf16, std::string& out) {
    out.clear();
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        // A high surrogate followed by a low one joins into one code point: D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            // A low surrogate, or a high one with no low one after it, stands alone.
            cp = kReplacement;
        }
        EncodeUtf8(cp, out);
    }
}

bool IsValidUtf8(std::string_view bytes) {
    // False at the first malformed sequence; an empty string is valid.
    for (size_t i = 0; i < bytes.size();) {
        const size_t start = i;
        const char32_t cp = DecodeUtf8(bytes, i);
        // A decoded U+FFFD is genuine only when the input spelled it (EF BF BD).
        if (cp == kReplacement && bytes.substr(start, 3) != "\xEF\xBF\xBD") return false;
    }
    return true;
}

PMString::PMString(std::string_view utf8, bool translatable)
    : text_(Utf8ToUtf16(utf8)), translatable_(translatable) {}

PMString::PMString(std::u16string utf16, bool translatable)
    : text_(std::move(utf16)), translatable_(translatable) {}

std::string PMString::GetUTF8String() const { return Utf16ToUtf8(text_); }

void PMString::SetString(std::string_view utf8) { text_ = Utf8ToUtf16(utf8); }

void PMString::Append(std::string_view utf8) { text_ += Utf8ToUtf16(utf8); }

void PMString::Translate() {
    Host* host = Host::Current();
    // Only a translatable string, and only with a host present, is looked up, as UTF-8, through
    // Host::Translate.
    if (translatable_ && host != nullptr) text_ = Utf8ToUtf16(host->Translate(GetUTF8String()));
    // Cleared either way, so a second call, even once a host exists, leaves the text as it is.
    translatable_ = false;
}

}  // namespace host
