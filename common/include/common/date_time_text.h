// The date and the time of day as text for job headers, from the host's clock
// in local time.
#pragma once

#include <cstdint>

// Kinds of DateText.
inline constexpr int16_t kShortDate = 0;
inline constexpr int16_t kLongDate = 1;
// Any other kind gives the year and the month.

// Today's date in the user's locale, as the platform's date formatter writes
// it; empty when the formatter fails. `output` is a 256-byte PString field.
void DateText(int16_t kind, uint8_t* output);

// The time of day on a 12-hour clock: hour, ":", two-digit minutes, " AM" or
// " PM"; midnight reads "12:07 AM" and noon "12:30 PM".
void TimeText(uint8_t* output);
// The same for a given hour (0 to 23) and minute.
void TimeTextAt(int hour, int minute, uint8_t* output);
