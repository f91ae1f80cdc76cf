// The time of day on a sound 12-hour clock and the date texts, both from the
// host's clock.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "common/date_time_text.h"
#include "common/pstring.h"
#include "host/date_format.h"
#include "host/host_runtime.h"

namespace {

// Turns the field's PStrView into a std::string so EXPECT_EQ can compare it with a literal.
std::string Text(const uint8_t* p) { return std::string(PStrView(p)); }

// Runs the test in UTC and the C locale, and restores what it found.
class FixedZoneAndLocale {
public:
    // Each variable is saved before it is overwritten. tzset makes the C library read TZ again.
    FixedZoneAndLocale() : tz_(Get("TZ")), lcAll_(Get("LC_ALL")) {
        setenv("TZ", "UTC", 1);
        setenv("LC_ALL", "C", 1);
        tzset();
    }
    ~FixedZoneAndLocale() {
        Restore("TZ", tz_);
        Restore("LC_ALL", lcAll_);
        tzset();
    }

private:
    // A found value gets a leading '=', so an empty string can mean "unset" while a variable set
    // to the empty string is kept as "=".
    static std::string Get(const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr ? std::string(1, '=') + v : std::string();
    }
    // An empty saved string means the variable was unset, so it is removed; otherwise the value is
    // set back with its leading '=' skipped.
    static void Restore(const char* name, const std::string& saved) {
        if (saved.empty()) unsetenv(name);
        else setenv(name, saved.c_str() + 1, 1);
    }
    std::string tz_;
    std::string lcAll_;
};

// Hours 0 and 12 both show as 12. The minute always has two digits, and the hour is never padded.
TEST(TimeTextTest, TwelveHourClock) {
    const struct {
        int hour, minute;
        const char* text;
    } cases[] = {
        {0, 7, "12:07 AM"},   // midnight hour
        {1, 0, "1:00 AM"},    {9, 5, "9:05 AM"},   {11, 59, "11:59 AM"},
        {12, 30, "12:30 PM"},  // noon hour
        {13, 0, "1:00 PM"},   {14, 5, "2:05 PM"},  {23, 59, "11:59 PM"},
    };
    for (const auto& c : cases) {
        uint8_t out[kPStringFieldSize];
        TimeTextAt(c.hour, c.minute, out);
        EXPECT_EQ(Text(out), c.text) << c.hour << ":" << c.minute;
    }
}

// DateText and TimeText read the host's clock in local time.
TEST(DateTimeTextTest, FollowTheHostClock) {
    FixedZoneAndLocale fixed;
    host::HostOptions options;
    options.virtualClock = true;
    options.virtualStartSeconds = 1'797'076'800;  // 2026-12-12 12:00:00 UTC
    options.applicationFolder = "/nonexistent-app";
    options.roamingFolder = "/nonexistent-roaming";
    // A virtual clock lets the test set the wall time directly. Both folder paths are ones that do
    // not exist.
    host::Host host(options);

    // From the start time: +30 min gives 12:30 PM; -12 h +7 min lands at 00:07 on the same day;
    // +11 h 59 min gives 23:59, still on 12 December.
    const struct {
        int64_t seconds;
        int16_t kind;
        const char* date;
        const char* time;
    } cases[] = {
        {1'797'076'800 + 30 * 60, kShortDate, "12/12/2026", "12:30 PM"},
        {1'797'076'800 - 12 * 3600 + 7 * 60, kLongDate, "Saturday, December 12, 2026", "12:07 AM"},
        {1'797'076'800 + 11 * 3600 + 59 * 60, 5, "December 2026", "11:59 PM"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        // The clock is set before each pair of reads, because both texts read the host clock at
        // the moment they are called.
        host.SetWallSeconds(c.seconds);
        uint8_t date[kPStringFieldSize];
        uint8_t time[kPStringFieldSize];
        DateText(c.kind, date);
        TimeText(time);
        EXPECT_EQ(Text(date), c.date);
        EXPECT_EQ(Text(time), c.time);
    }
}

}  // namespace
