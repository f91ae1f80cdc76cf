#include "host/pm_string.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
        ++i;
        return kReplacement;
    }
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
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return cp;
}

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

// Paths, names and keys are mostly ASCII; such text converts unit for unit,
// without decoding each character. The driver converts a few paths per page,
// so ASCII is checked and widened or narrowed sixteen units a round.
template <class Char>
size_t AsciiPrefix(std::basic_string_view<Char> text) {
    static_assert(sizeof(Char) == 1 || sizeof(Char) == 2);
    size_t i = 0;
#if defined(__SSE2__)
    const auto* data = reinterpret_cast<const char*>(text.data());
    for (; i + 16 / sizeof(Char) <= text.size(); i += 16 / sizeof(Char)) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i * sizeof(Char)));
        if constexpr (sizeof(Char) == 1) {
            if (_mm_movemask_epi8(v) != 0) break;
        } else {
            // A unit from 0x80 on reaches 0x8000 by this saturating sum: the
            // top bit of its high byte (the odd bytes' bits of the mask).
            const __m128i sum = _mm_adds_epu16(v, _mm_set1_epi16(0x7F80));
            if ((_mm_movemask_epi8(sum) & 0xAAAA) != 0) break;
        }
    }
#endif
    while (i < text.size() && static_cast<std::make_unsigned_t<Char>>(text[i]) < 0x80) ++i;
    return i;
}

// ASCII text unit for unit into the other width, into `out` (its storage
// reused).
template <class To, class From>
void Widen(std::basic_string_view<From> text, To& out) {
    using ToChar = typename To::value_type;
    out.resize(text.size());
    ToChar* to = out.data();
    const From* from = text.data();
    const size_t n = text.size();
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        if constexpr (sizeof(From) == 1) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_unpacklo_epi8(v, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 8), _mm_unpackhi_epi8(v, zero));
        } else {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i + 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(a, b));  // units < 0x80: exact
        }
    }
#endif
    for (; i < n; ++i) to[i] = static_cast<ToChar>(static_cast<std::make_unsigned_t<From>>(from[i]));
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    Utf8ToUtf16(utf8, out);
    return out;
}

void Utf8ToUtf16(std::string_view utf8, std::u16string& out) {
    if (AsciiPrefix(utf8) == utf8.size()) {
        Widen(utf8, out);
        return;
    }
    out.clear();
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t cp = DecodeUtf8(utf8, i);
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
    if (AsciiPrefix(utf16) == utf16.size()) {
        Widen(utf16, out);
        return;
    }
    out.clear();
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t cp = utf16[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = kReplacement;
        }
        EncodeUtf8(cp, out);
    }
}

bool IsValidUtf8(std::string_view bytes) {
    for (size_t i = AsciiPrefix(bytes); i < bytes.size();) {
        // Paths and names are mostly ASCII: no decoding for those bytes.
        if (static_cast<unsigned char>(bytes[i]) < 0x80) {
            ++i;
            continue;
        }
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
    if (translatable_ && host != nullptr) text_ = Utf8ToUtf16(host->Translate(GetUTF8String()));
    translatable_ = false;
}

}  // namespace host
