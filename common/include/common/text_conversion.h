// Conversions between the three forms a text takes in the plug-ins: the host's
// string (UTF-16 inside), PStrings and terminated strings (UTF-8 bytes).
//
// Conversions that cut a text cut on a character boundary, so a cut result is
// always valid UTF-8 when its source was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/pm_string.h"

// The UTF-8 text, at most size - 1 bytes (and at most 255), as a PString; the
// bytes behind the text up to index size - 1 are zero. Returns -1 when the
// text was cut, else 0. A size below 1 writes nothing.
int16_t PMStringToPString(const host::PMString& text, uint8_t* buffer, int32_t size);
// The PString's bytes taken as UTF-8. A null PString gives the empty string.
void PStringToPMString(host::PMString& out, const uint8_t* pString);
// The UTF-8 text cut to size - 1 bytes, terminated, the rest of the buffer zero.
void PMStringToCString(const host::PMString& text, char* buffer, int32_t size);
// The terminated string taken as UTF-8; null gives the empty string.
void CStringToPMString(const char* cString, host::PMString& out);
// Decodes UTF-8 into UTF-16, characters beyond U+FFFF as surrogate pairs.
// Returns false, leaving `out` unspecified, when the input is not valid UTF-8
// (bad or overlong sequences, surrogate codes, values above U+10FFFF).
bool UTF8ToWide(std::string_view utf8, std::u16string& out);
// Every character of code 128 or more becomes "_" (a character beyond U+FFFF
// is one character, so it becomes one "_").
void ReplaceNonAscii(host::PMString& text);

// Length of the longest prefix of `utf8` that has at most `maxBytes` bytes and
// does not end inside a multi-byte character.
size_t Utf8CutLength(std::string_view utf8, size_t maxBytes);
