/*
 * Handles Pascal-style strings: a count byte followed by at most 255 bytes of text. Conversions to
 * and from terminated strings, appends, and number and extension helpers all cut at that limit.
 * Copies use memmove, so source and destination may overlap.
 */
#include "common/pstring.h"

#include <cstring>

namespace {

// Length of a terminated string, looking at no more than `limit` bytes.
size_t BoundedLength(const char* s, size_t limit) {
    // Reads at most `limit` bytes. When no zero byte is found, the length is `limit`.
    const void* zero = std::memchr(s, 0, limit);
    return zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - s) : limit;
}

// Appends `count` bytes behind the destination's characters, cut so the whole
// keeps at most 255.
void AppendBytes(uint8_t* destination, const void* bytes, size_t count) {
    const size_t have = destination[0];
    const size_t room = kPStringMaxLength - have;
    // Example: with 250 characters already held, appending 10 keeps 5 and leaves a count of 255.
    const size_t n = count < room ? count : room;
    std::memmove(destination + 1 + have, bytes, n);
    destination[0] = static_cast<uint8_t>(have + n);
}

}  // namespace

void PStrFromCStr(uint8_t* destination, const char* source) {
    if (destination == nullptr || source == nullptr) return;
    // Longer sources are cut to their first 255 bytes.
    const size_t n = BoundedLength(source, kPStringMaxLength);
    std::memmove(destination + 1, source, n);
    destination[0] = static_cast<uint8_t>(n);
}

uint8_t PStrCopy(uint8_t* destination, const uint8_t* source) {
    if (destination == nullptr || source == nullptr) return 0;
    // Copies the count byte and that many characters, and returns the new count.
    std::memmove(destination, source, static_cast<size_t>(source[0]) + 1);
    return destination[0];
}

void PStrAppend(uint8_t* destination, const uint8_t* source) {
    if (destination == nullptr || source == nullptr) return;
    AppendBytes(destination, source + 1, source[0]);
}

void PStrAppendCStr(uint8_t* destination, const char* source) {
    if (destination == nullptr || source == nullptr) return;
    AppendBytes(destination, source, BoundedLength(source, kPStringMaxLength));
}

void PStrToCStr(char* destination, const uint8_t* source) {
    if (destination == nullptr || source == nullptr) return;
    const size_t n = source[0];
    // The destination needs room for the count plus one terminator byte.
    std::memmove(destination, source + 1, n);
    destination[n] = '\0';
}

void CStrToPStrInPlace(char* buffer) {
    if (buffer == nullptr) return;
    const size_t n = BoundedLength(buffer, kPStringMaxLength);
    // Shifting up one byte overwrites the old terminator and frees byte 0 for the count: "abc"
    // becomes count 3 followed by "abc".
    std::memmove(buffer + 1, buffer, n);
    buffer[0] = static_cast<char>(static_cast<uint8_t>(n));
}

void PStrFromLong(int32_t value, uint8_t* destination) {
    if (destination == nullptr) return;
    // Work in 64 bits so that the most negative value has a magnitude.
    int64_t v = value;
    const bool negative = v < 0;
    if (negative) v = -v;
    // Ten digits cover any 32-bit magnitude, so -2147483648 needs 11 output bytes with its sign.
    char digits[12];
    size_t n = 0;
    // Digits come out lowest first and are reversed while copying: -42 gives count 3 followed by
    // "-42".
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    size_t at = 1;
    if (negative) destination[at++] = '-';
    while (n > 0) destination[at++] = static_cast<uint8_t>(digits[--n]);
    destination[0] = static_cast<uint8_t>(at - 1);
}

void PStrExtension(const uint8_t* name, uint8_t* destination) {
    if (destination == nullptr) return;
    if (name == nullptr) {
        destination[0] = 0;
        return;
    }
    const size_t n = name[0];
    size_t dot = 0;  // position 1..n of the last dot, 0 for none
    // Scans backwards for the last dot. A count of 0 skips the loop, since i >= 1 fails at once.
    for (size_t i = n; i >= 1; --i) {
        if (name[i] == '.') {
            dot = i;
            break;
        }
    }
    if (dot == 0) {
        destination[0] = 0;
        return;
    }
    // The extension keeps its dot: "file.txt" has n=8 and dot=5, so count=4 gives ".txt".
    const size_t count = n - dot + 1;
    std::memmove(destination + 1, name + dot, count);
    destination[0] = static_cast<uint8_t>(count);
}

int16_t PStrEqualNoCase(const uint8_t* a, const uint8_t* b) {
    // Two nulls count as equal. 0 means equal and -1 means different; there is no ordering.
    if (a == nullptr || b == nullptr) return (a == b) ? 0 : -1;
    if (a[0] != b[0]) return -1;
    // Only ASCII A-Z are folded, so other bytes must match exactly.
    const auto fold = [](uint8_t c) -> uint8_t { return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c; };
    for (size_t i = 1; i <= a[0]; ++i) {
        if (fold(a[i]) != fold(b[i])) return -1;
    }
    return 0;
}

int16_t ComparePStrCStr(const char* cString, const uint8_t* pString) {
    // Both sides as terminated texts: the terminated string cut at 255, the
    // PString ending at its count or at a zero byte inside it.
    const size_t lengthA = cString != nullptr ? BoundedLength(cString, kPStringMaxLength) : 0;
    const size_t countB = pString != nullptr ? pString[0] : 0;
    const char* charsB = pString != nullptr ? reinterpret_cast<const char*>(pString + 1) : "";
    const size_t lengthB = BoundedLength(charsB, countB);
    // Each side ends in a virtual 0, so a shorter prefix sorts first: "ab" against "abc" hits 0 <
    // 'c' and gives -1.
    for (size_t i = 0;; ++i) {
        const uint8_t a = i < lengthA ? static_cast<uint8_t>(cString[i]) : 0;
        const uint8_t b = i < lengthB ? static_cast<uint8_t>(charsB[i]) : 0;
        if (a != b) return a < b ? -1 : 1;
        if (a == 0) return 0;
    }
}
