// Length-prefixed strings: a count byte (0 to 255) followed by that many
// bytes, no terminator. Records, messages, templates and settings hold texts
// this way, in 256-byte fields (32-byte fields for record names).
//
// Every operation here keeps at most 255 characters and never writes behind
// the 256-byte field; the bytes are not interpreted (no encoding is assumed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr size_t kPStringFieldSize = 256;
inline constexpr size_t kPStringMaxLength = 255;

// The characters of a PString as a view; null gives the empty view.
inline std::string_view PStrView(const uint8_t* s) {
    if (s == nullptr) return {};
    return {reinterpret_cast<const char*>(s + 1), s[0]};
}

// Copies a terminated string, cut at 255 characters. Null arguments do nothing.
void PStrFromCStr(uint8_t* destination, const char* source);
// Copies count and characters; returns the count. Null arguments do nothing and give 0.
uint8_t PStrCopy(uint8_t* destination, const uint8_t* source);
// Appends the source's characters; the result keeps at most 255. Null arguments do nothing.
void PStrAppend(uint8_t* destination, const uint8_t* source);
// Appends a terminated string; the result keeps at most 255. Null arguments do nothing.
void PStrAppendCStr(uint8_t* destination, const char* source);
// Characters and a terminating zero; the buffer must hold count + 1 bytes.
// Null arguments do nothing.
void PStrToCStr(char* destination, const uint8_t* source);
// Turns the terminated string in `buffer` into a PString in the same buffer,
// at most 255 characters kept. Null does nothing.
void CStrToPStrInPlace(char* buffer);
// Decimal text of the value, a minus sign for negatives.
void PStrFromLong(int32_t value, uint8_t* destination);
// From the last "." to the end, the dot included; empty without a dot.
void PStrExtension(const uint8_t* name, uint8_t* destination);
// 0 when equal with only "A" to "Z" folded to lower case, else -1.
int16_t PStrEqualNoCase(const uint8_t* a, const uint8_t* b);
// -1, 0 or 1: the terminated string (cut at 255) against the PString's
// characters, byte by byte as unsigned values up to the first zero byte.
// Null counts as the empty text.
int16_t ComparePStrCStr(const char* cString, const uint8_t* pString);
