/*
 * Turns the difference between two second counts into text such as "1 hours, 2 minutes, 5
 * seconds", leaving out parts that are zero. Unit words are either fixed English or looked up in
 * the string table. The result is written into a 256-byte PString field.
 */
#include "report/elapsed_time_text.h"

#include <string>

#include "common/text_conversion.h"
#include "host/pm_string.h"

namespace vespren {
namespace {

struct TimeUnit {
    const char* plainWord;
    const char* singularKey;
    const char* pluralKey;
};

constexpr TimeUnit kHours{"hours", "0x10FE00kTGPDHourStringKey", "0x10FE00kTGPDHoursStringKey"};
constexpr TimeUnit kMinutes{"minutes", "0x10FE00kTGPDMinuteStringKey", "0x10FE00kTGPDMinutesStringKey"};
constexpr TimeUnit kSeconds{"seconds", "0x10FE00kTGPDSecondStringKey", "0x10FE00kTGPDSecondsStringKey"};

// Untranslated words are always plural; translated ones use the singular key only for a count of
// 1, so a count of 0 reads as plural.
std::string Word(const TimeUnit& unit, int64_t count, bool translated) {
    if (!translated) return unit.plainWord;
    host::PMString word(count == 1 ? unit.singularKey : unit.pluralKey, true);
    word.Translate();
    return word.GetUTF8String();
}

// Skips zero parts, and the comma goes only between parts that appear.
void AppendPart(std::string& text, const TimeUnit& unit, int64_t count, bool translated) {
    if (count == 0) return;
    if (!text.empty()) text += ", ";
    text += std::to_string(count) + " " + Word(unit, count, translated);
}

}  // namespace

void ElapsedTimeText(int32_t startSeconds, int32_t endSeconds, uint8_t* out, bool translated) {
    // Widened to 64 bits so the difference of two extreme int32 values cannot overflow.
    const int64_t d = static_cast<int64_t>(endSeconds) - startSeconds;
    std::string text;
    if (d < 0) {
        // A clock that went back: no time passed that anyone could measure.
        text = "0 " + Word(kSeconds, 0, translated);
        PMStringToPString(host::PMString(text), out, 256);
        return;
    }
    // Hours are not capped, so 90000 seconds gives "25 hours". For example, d = 3725 gives 1 hour,
    // 125 / 60 = 2 minutes and 125 % 60 = 5 seconds.
    AppendPart(text, kHours, d / 3600, translated);
    AppendPart(text, kMinutes, (d % 3600) / 60, translated);
    AppendPart(text, kSeconds, d % 60, translated);
    PMStringToPString(host::PMString(text), out, 256);
}

}  // namespace vespren
