// Jolex's preferences file: XML in the configuration folder, read once at
// start-up and at once written back whole, so the file always shows the
// complete current layout.
#pragma once

#include <cstdint>
#include <string>

inline constexpr const char* kPrefsFileName = "KVN Jolex.prf";
inline constexpr const char* kPrefsResetWarningKey = "0x1A7300kJolexPrefsResetWarningKey";
inline constexpr const char* kPrefsNotKeptWarningKey = "0x1A7300kJolexPrefsNotKeptWarningKey";

// 0 when a valid file was read; otherwise the defaults are set and written,
// and the result of that write is answered. A missing or empty file gets the
// defaults silently. A file with content that is rejected is kept beside the
// new one as "<name>.bak" (".bak.2" and on when earlier copies are there) and
// the user is warned with the reason; a file that cannot be read (permissions,
// not a regular file, too large) or whose copy cannot be made is left alone
// for the session (defaults in memory, -1) with a warning.
int16_t LoadPreferences();
// 0 written; -1 the file cannot be written (the old file stays whole, and the
// failure is logged) or is being left alone this session.
int16_t SavePreferences();

// The reading and the writing alone, without the file: true when `text` is a
// preferences file of ours, whose fields are then read into the record.
bool ReadPrefsFromText(const std::string& text);
// The text SavePreferences writes for the record as it is.
std::string PrefsXmlText();

// Path of the file (the base and "Config" folders are made).
std::string PrefsFilePath();

// The number at the start of a text: leading blanks and one sign allowed,
// reading stops at the first non-digit, no digits give 0 (saturating).
int32_t LeadingDecimal(const char* text);
