/*
 * Converts host PMStrings to and from length-prefixed Pascal strings, zero-terminated C strings
 * and UTF-16. When text must fit a buffer, Utf8CutLength picks the cut for both fixed-buffer
 * writers so a UTF-8 character is not split. ReplaceNonAscii maps each non-ASCII character to an
 * underscore, treating a surrogate pair as one character.
 */
#include "common/text_conversion.h"

#include <cstring>

#include "common/pstring.h"

namespace {

bool IsContinuationByte(char c) { return (static_cast<uint8_t>(c) & 0xC0) == 0x80; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

size_t Utf8CutLength(std::string_view utf8, size_t maxBytes) {
    if (utf8.size() <= maxBytes) return utf8.size();
    size_t n = maxBytes;
    // A character is at most four bytes, so at most three continuation bytes
    // stand between the cut and the start of the character it would split.
    for (int back = 0; back < 3 && n > 0 && IsContinuationByte(utf8[n]); ++back) --n;
    if (IsContinuationByte(utf8[n])) return maxBytes;  // not UTF-8 here: cut by bytes
    return n;
}

int16_t PMStringToPString(const host::PMString& text, uint8_t* buffer, int32_t size) {
    const std::string utf8 = text.GetUTF8String();
    // With no room, the result still reports -1 whenever there was text to lose.
    if (buffer == nullptr || size < 1) return utf8.empty() ? 0 : -1;
    size_t limit = static_cast<size_t>(size) - 1;
    // The length byte caps the text at kPStringMaxLength whatever the buffer size.
    if (limit > kPStringMaxLength) limit = kPStringMaxLength;
    const size_t n = Utf8CutLength(utf8, limit);
    buffer[0] = static_cast<uint8_t>(n);
    std::memcpy(buffer + 1, utf8.data(), n);
    // Zero behind the text up to index size - 1, so no stale bytes survive.
    const size_t end = static_cast<size_t>(size);
    if (end > n + 1) std::memset(buffer + 1 + n, 0, end - 1 - n);
    // -1 tells the caller the text was cut.
    return n < utf8.size() ? -1 : 0;
}

void PStringToPMString(host::PMString& out, const uint8_t* pString) { out.SetString(PStrView(pString)); }

void PMStringToCString(const host::PMString& text, char* buffer, int32_t size) {
    if (buffer == nullptr || size < 1) return;
    const std::string utf8 = text.GetUTF8String();
    const size_t n = Utf8CutLength(utf8, static_cast<size_t>(size) - 1);
    std::memcpy(buffer, utf8.data(), n);
    // Zero-fills from the cut to the buffer's end; since n is at most size - 1, this always writes
    // the terminator.
    std::memset(buffer + n, 0, static_cast<size_t>(size) - n);
}

void CStringToPMString(const char* cString, host::PMString& out) {
    out.SetString(cString != nullptr ? std::string_view(cString) : std::string_view());
}

bool UTF8ToWide(std::string_view utf8, std::u16string& out) {
    if (!host::IsValidUtf8(utf8)) return false;
    out = host::Utf8ToUtf16(utf8);
    return true;
}

void ReplaceNonAscii(host::PMString& text) {
    const std::u16string& in = text.GetUTF16();
    std::u16string out;
    out.reserve(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        const char16_t c = in[i];
        if (c < 128) {
            out += c;
            continue;
        }
        if (IsHighSurrogate(c) && i + 1 < in.size() && IsLowSurrogate(in[i + 1])) ++i;
        out += u'_';
    }
    text = host::PMString(std::move(out), text.IsTranslatable());
}
