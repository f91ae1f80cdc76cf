/*
 * Formats a calendar date as text from a date picture: runs of d, M and y select fields, quoted
 * text is copied as is, and day and month names come from a built-in US English table or from a
 * POSIX locale read through newlocale and nl_langinfo_l. GetDateFormatA accepts only the user
 * default locale; it takes the name from LC_ALL, LC_TIME or LANG and passes it to
 * GetDateFormatForLocale. GetDateFormatForLocale picks the name table and calls FormatDate.
 * FormatDate checks the date, takes the picture from the flags or the caller's format, expands it
 * with ApplyPicture, and either writes it NUL-terminated or, for a buffer size of zero, only
 * reports the size needed.
 */
#include "host/date_format.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_runtime.h"

namespace host {
namespace {

// Names and layouts of one locale.
struct DateNames {
    // Index 0 is Sunday, as in tm_wday and in the result of DayOfWeek, so ApplyPicture can index
    // this array with that weekday directly.
    std::string days[7];  // Sunday first
    std::string abbreviatedDays[7];
    std::string months[12];
    std::string abbreviatedMonths[12];
    std::string shortPicture;
    std::string longPicture;
    std::string yearMonthPicture;
};

const DateNames& UnitedStatesEnglish() {
    // Built once, on the first call, by the lambda; later calls return the same table.
    static const DateNames names = [] {
        DateNames n;
        const char* const days[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
        const char* const months[12] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
        for (int i = 0; i < 7; ++i) {
            n.days[i] = days[i];
            // The abbreviation is the first three letters of the full name, e.g. "Wednesday" gives
            // "Wed" and "September" gives "Sep".
            n.abbreviatedDays[i] = std::string(days[i], 3);
        }
        for (int i = 0; i < 12; ++i) {
            n.months[i] = months[i];
            n.abbreviatedMonths[i] = std::string(months[i], 3);
        }
        n.shortPicture = "M/d/yyyy";
        n.longPicture = "dddd, MMMM d, yyyy";
        n.yearMonthPicture = "MMMM yyyy";
        return n;
    }();
    return names;
}

// The name the C library would take for the time category from the environment.
std::string UserTimeLocaleName() {
    // Checked in the C library's order of precedence; a variable that is set but empty is skipped,
    // and "C" is the fallback when none is set.
    for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "C";
}

bool UsesUnitedStatesEnglish(std::string_view name) {
    // Besides "C" and "POSIX", names such as "C.UTF-8" and "en_US.UTF-8" use the built-in table,
    // so no locale is opened for them.
    return name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.") || name.starts_with("en_US");
}

// A strftime layout (the locale's short date) as a date picture; empty when
// it holds nothing of a date.
std::string PictureFromStrftime(std::string_view layout) {
    std::string picture;
    bool hasField = false;
    for (size_t i = 0; i < layout.size(); ++i) {
        const char c = layout[i];
        // A '%' that ends the layout has no directive after it and falls through to be copied as a
        // plain character.
        if (c == '%' && i + 1 < layout.size()) {
            const char directive = layout[++i];
            const char* field = nullptr;
            switch (directive) {
                case 'd': field = "dd"; break;
                case 'e': field = "d"; break;
                case 'm': field = "MM"; break;
                case 'y':
                // Both the two-digit and four-digit year map to four digits, so "%m/%d/%y" becomes
                // "MM/dd/yyyy".
                case 'Y': field = "yyyy"; break;  // job headers want the full year
                case 'b':
                case 'h': field = "MMM"; break;
                case 'B': field = "MMMM"; break;
                case 'a': field = "ddd"; break;
                case 'A': field = "dddd"; break;
                case 'D': field = "MM/dd/yyyy"; break;
                case 'F': field = "yyyy-MM-dd"; break;
                // "%%" adds a literal percent sign but leaves field null, so it does not count as
                // a date field.
                case '%': picture += '%'; break;
                // Any other directive, such as a time field, is dropped from the picture.
                default: break;
            }
            if (field != nullptr) {
                picture += field;
                hasField = true;
            }
            continue;
        }
        // Letters are wrapped in quotes so ApplyPicture copies them instead of reading them as
        // fields, and a quote is doubled; e.g. "%dT" becomes "dd'T'".
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '\'') {
            picture += c == '\'' ? "''" : std::string("'") + c + "'";
        } else {
            picture += c;
        }
    }
    // A layout without any date field, e.g. only "%%", yields an empty string, which NamesOfLocale
    // replaces with its fallback.
    return hasField ? picture : std::string();
}

std::optional<DateNames> NamesOfLocale(const char* name) {
    // Returns null when the locale cannot be loaded, e.g. when it is not installed; the caller
    // then falls back to US English.
    locale_t locale = newlocale(LC_TIME_MASK, name, static_cast<locale_t>(nullptr));
    if (locale == static_cast<locale_t>(nullptr)) return std::nullopt;
    DateNames n;
    for (int i = 0; i < 7; ++i) {
        n.days[i] = nl_langinfo_l(static_cast<nl_item>(DAY_1 + i), locale);
        n.abbreviatedDays[i] = nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + i), locale);
    }
    for (int i = 0; i < 12; ++i) {
        n.months[i] = nl_langinfo_l(static_cast<nl_item>(MON_1 + i), locale);
        n.abbreviatedMonths[i] = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + i), locale);
    }
    n.shortPicture = PictureFromStrftime(nl_langinfo_l(D_FMT, locale));
    // Freed only after the last nl_langinfo_l call, because the strings it returns belong to the
    // locale; each one was copied into a std::string before this point.
    freelocale(locale);
    // Only the short picture comes from the locale; the long and year-month pictures are fixed
    // layouts.
    if (n.shortPicture.empty()) n.shortPicture = "dd/MM/yyyy";
    n.longPicture = "dddd, d MMMM yyyy";
    n.yearMonthPicture = "MMMM yyyy";
    return n;
}

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, because kDays is indexed with m - 1; FormatDate checks the month
    // before it calls this.
    return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// Day of the week, 0 = Sunday, of a date of the proleptic Gregorian calendar.
int DayOfWeek(int y, int m, int d) {
    // January and February count as months of the previous year. For 2024-03-01: 2024 + 506 - 20 +
    // 5 + 2 + 1 = 2518, and 2518 % 7 = 5, which is Friday.
    static const int kOffsets[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + kOffsets[m - 1] + d) % 7;
}

std::string TwoDigits(int v) {
    // Only the last two digits are kept and a single digit gets a leading zero, e.g. 2024 gives
    // "24" and 7 gives "07".
    std::string s = std::to_string(v % 100);
    return s.size() < 2 ? "0" + s : s;
}

std::string ApplyPicture(std::string_view picture, const DateNames& names, int year, int month, int day,
                         int weekday) {
    std::string out;
    for (size_t i = 0; i < picture.size();) {
        const char c = picture[i];
        if (c == '\'' && i + 1 < picture.size() && picture[i + 1] == '\'') {
            // Two quotes in a row stand for one, inside quoted text or not.
            out += '\'';
            i += 2;
            continue;
        }
        // Text after a single quote is copied up to the closing quote, with a doubled quote inside
        // giving one quote; if there is no closing quote, the rest of the picture is copied.
        if (c == '\'') {
            ++i;
            while (i < picture.size()) {
                if (picture[i] == '\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                        out += '\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += picture[i++];
            }
            continue;
        }
        // Any character other than d, M or y outside quotes, e.g. '/', ',' or a space, is copied
        // to the output as is.
        if (c != 'd' && c != 'M' && c != 'y') {
            out += c;
            ++i;
            continue;
        }
        // The length of a run of one field letter chooses its form. For d and M: 1 gives the plain
        // number, 2 gives two digits, 3 gives the abbreviated name and 4 or more gives the full
        // name. For y: 1 gives year % 100 without padding (2007 gives "7"), 2 gives two digits and
        // 3 or more gives the full year.
        size_t run = 0;
        while (i < picture.size() && picture[i] == c) ++i, ++run;
        if (c == 'd') {
            if (run == 1) out += std::to_string(day);
            else if (run == 2) out += TwoDigits(day);
            else if (run == 3) out += names.abbreviatedDays[weekday];
            else out += names.days[weekday];
        } else if (c == 'M') {
            if (run == 1) out += std::to_string(month);
            else if (run == 2) out += TwoDigits(month);
            else if (run == 3) out += names.abbreviatedMonths[month - 1];
            else out += names.months[month - 1];
        } else {
            if (run == 1) out += std::to_string(year % 100);
            else if (run == 2) out += TwoDigits(year);
            else out += std::to_string(year);
        }
    }
    return out;
}

int FormatDate(const DateNames& names, uint32_t flags, const SystemTime* date, const char* format, char* buffer,
               int bufferSize) {
    // A negative size, or a positive size with a null buffer, fails with 0 before anything else is
    // checked.
    if (bufferSize < 0 || (bufferSize > 0 && buffer == nullptr)) return 0;
    // The current time is computed even when the caller passes a date; it is used only when date
    // is null.
    const SystemTime now = LocalSystemTime(HostWallSeconds());
    const SystemTime& d = date != nullptr ? *date : now;
    // The input's wDayOfWeek is never read; the weekday is always computed from the year, month
    // and day. A day past the end of its month, e.g. February 29 in 2023, fails.
    if (d.wMonth < 1 || d.wMonth > 12 || d.wYear < 1601 || d.wYear > 30827 || d.wDay < 1 ||
        d.wDay > DaysInMonth(d.wYear, d.wMonth))
        return 0;
    std::string_view picture;
    if (format != nullptr) {
        // A caller-supplied format cannot be combined with any flag.
        if (flags != 0) return 0;
        picture = format;
    } else {
        switch (flags) {
            case 0:
            // Zero flags select the short date, the same as kDateShortDate.
            case kDateShortDate: picture = names.shortPicture; break;
            case kDateLongDate: picture = names.longPicture; break;
            case kDateYearMonth: picture = names.yearMonthPicture; break;
            default: return 0;
        }
    }
    const std::string text =
        ApplyPicture(picture, names, d.wYear, d.wMonth, d.wDay, DayOfWeek(d.wYear, d.wMonth, d.wDay));
    const int needed = static_cast<int>(text.size()) + 1;
    // A size of zero is a size query: the result counts the terminating NUL, so "3/5/2024" returns
    // 9.
    if (bufferSize == 0) return needed;
    // If the buffer is too small, the call returns 0 and writes nothing to it.
    if (needed > bufferSize) return 0;
    std::memcpy(buffer, text.c_str(), static_cast<size_t>(needed));
    return needed;
}

}  // namespace

SystemTime LocalSystemTime(int64_t secondsSince1970) {
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm local{};
    localtime_r(&t, &local);
    // Fields not set below, such as milliseconds, stay zero because of the value-initialization.
    SystemTime s{};
    s.wYear = static_cast<uint16_t>(local.tm_year + 1900);
    s.wMonth = static_cast<uint16_t>(local.tm_mon + 1);
    s.wDayOfWeek = static_cast<uint16_t>(local.tm_wday);
    s.wDay = static_cast<uint16_t>(local.tm_mday);
    s.wHour = static_cast<uint16_t>(local.tm_hour);
    s.wMinute = static_cast<uint16_t>(local.tm_min);
    s.wSecond = static_cast<uint16_t>(local.tm_sec);
    return s;
}

int GetDateFormatForLocale(const char* localeName, uint32_t flags, const SystemTime* date, const char* format,
                           char* buffer, int bufferSize) {
    // A null name is treated as "C", which uses the built-in US English table.
    const std::string name = localeName != nullptr ? localeName : "C";
    if (UsesUnitedStatesEnglish(name)) {
        return FormatDate(UnitedStatesEnglish(), flags, date, format, buffer, bufferSize);
    }
    const std::optional<DateNames> names = NamesOfLocale(name.c_str());
    // A locale that is not installed reads as the default one.
    return FormatDate(names ? *names : UnitedStatesEnglish(), flags, date, format, buffer, bufferSize);
}

int GetDateFormatA(uint32_t locale, uint32_t flags, const SystemTime* date, const char* format, char* buffer,
                   int bufferSize) {
    // Any locale ID other than the user default returns 0 without formatting.
    if (locale != kLocaleUserDefault) return 0;
    return GetDateFormatForLocale(UserTimeLocaleName().c_str(), flags, date, format, buffer, bufferSize);
}

}  // namespace host
