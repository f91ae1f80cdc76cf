// The platform's date formatter: a date as text in the user's locale, in the
// short, long or year-and-month layout. The C and English (United States)
// locales give "12/12/2026", "Saturday, December 12, 2026" and "December 2026".
#pragma once

#include <cstdint>

namespace host {

struct SystemTime {
    uint16_t wYear;
    uint16_t wMonth;      // 1 to 12
    uint16_t wDayOfWeek;  // 0 = Sunday
    uint16_t wDay;        // 1 to 31
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};

inline constexpr uint32_t kLocaleUserDefault = 0x0400;
inline constexpr uint32_t kDateShortDate = 0x1;
inline constexpr uint32_t kDateLongDate = 0x2;
inline constexpr uint32_t kDateYearMonth = 0x8;

// Local time of the given seconds since 1970 (the process's time zone).
SystemTime LocalSystemTime(int64_t secondsSince1970);

// Formats `date` (null: the host's current local time) with `format`, a picture
// such as "dddd, MMMM d, yyyy" (d, dd, ddd, dddd, M, MM, MMM, MMMM, y, yy, yyyy
// and 'quoted' text), or, when `format` is null, the layout that `flags` names
// (one of kDateShortDate, kDateLongDate, kDateYearMonth). Writes a terminated
// text into `buffer` and returns its length with the terminator; with a
// `bufferSize` of 0 only returns the length needed. Returns 0 on failure (bad
// flags or date, buffer too small). `locale` is kLocaleUserDefault: the
// user's locale from the environment (LC_ALL, LC_TIME, LANG).
int GetDateFormatA(uint32_t locale, uint32_t flags, const SystemTime* date, const char* format, char* buffer,
                   int bufferSize);

// The same for a locale named explicitly ("C", "en_US.UTF-8", "de_DE.UTF-8").
int GetDateFormatForLocale(const char* localeName, uint32_t flags, const SystemTime* date, const char* format,
                           char* buffer, int bufferSize);

}  // namespace host
