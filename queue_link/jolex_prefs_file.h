// Jolex's preferences file: XML in the configuration folder, read once at
// start-up and at once written back whole, so the file always shows the
// complete current layout.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kPrefsFileName = "KVN Jolex.prf";
inline constexpr const char* kPrefsResetWarningKey = "0x1A7300kJolexPrefsResetWarningKey";

// 0 when a valid file was read; otherwise the defaults are set and written,
// and the result of that write is answered. A file that exists but is
// rejected is kept beside the new one as "<name>.bak" and the user is warned.
int16_t LoadPreferences();
// 0 written, -1 the file cannot be written.
int16_t SavePreferences();

// Path of the file (the base and "Config" folders are made).
std::string PrefsFilePath();

// The number at the start of a text: leading blanks and one sign allowed,
// reading stops at the first non-digit, no digits give 0 (saturating).
int32_t LeadingDecimal(const char* text);
