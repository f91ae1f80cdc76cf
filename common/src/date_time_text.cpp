/*
 * Formats the current local date and time as PStrings: dates through the host's locale date
 * formatter, times as a 12-hour clock with AM or PM.
 */
#include "common/date_time_text.h"

#include <cstdio>

#include "common/pstring.h"
#include "host/date_format.h"
#include "host/host_runtime.h"

void DateText(int16_t kind, uint8_t* output) {
    if (output == nullptr) return;
    output[0] = 0;
    // Any kind other than the short or long date gives the year and month.
    const uint32_t flags = kind == kShortDate ? host::kDateShortDate
                           : kind == kLongDate ? host::kDateLongDate
                                               : host::kDateYearMonth;
    const host::SystemTime now = host::LocalSystemTime(host::HostWallSeconds());
    char buffer[kPStringFieldSize];
    // A zero result means the formatting failed; the output then stays the empty PString, because
    // its count was cleared first.
    if (host::GetDateFormatA(host::kLocaleUserDefault, flags, &now, nullptr, buffer,
                             static_cast<int>(sizeof buffer)) == 0)
        return;
    PStrFromCStr(output, buffer);
}

void TimeTextAt(int hour, int minute, uint8_t* output) {
    if (output == nullptr) return;
    // Midnight and noon are both 12 on a 12-hour clock: the hour before 1 AM
    // is 12 AM, the hour before 1 PM is 12 PM.
    const bool afternoon = hour >= 12;
    int shown = hour % 12;
    if (shown == 0) shown = 12;
    char buffer[32];
    // For example, 0:05 gives "12:05 AM" and 13:30 gives "1:30 PM".
    std::snprintf(buffer, sizeof buffer, "%d:%02d %s", shown, minute, afternoon ? "PM" : "AM");
    PStrFromCStr(output, buffer);
}

void TimeText(uint8_t* output) {
    const host::SystemTime now = host::LocalSystemTime(host::HostWallSeconds());
    TimeTextAt(now.wHour, now.wMinute, output);
}
