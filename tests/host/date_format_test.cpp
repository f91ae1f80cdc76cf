// The platform's date formatter stand-in: layouts, pictures, buffer sizes and
// invalid dates.
#include <gtest/gtest.h>

#include <locale.h>

#include <string>

#include "host/date_format.h"

namespace {

TEST(DateFormatTest, LayoutsOfUnitedStatesEnglish) {
    // The fields go year, month, day of week, day, then the time fields.
    const host::SystemTime date{2026, 12, 0, 12, 0, 0, 0, 0};  // a Saturday; the day of week is worked out
    const struct {
        const char* locale;
        uint32_t flags;
        const char* format;
        const char* text;
    } cases[] = {
        {"C", host::kDateShortDate, nullptr, "12/12/2026"},
        {"C", host::kDateLongDate, nullptr, "Saturday, December 12, 2026"},
        {"C", host::kDateYearMonth, nullptr, "December 2026"},
        {"en_US.UTF-8", host::kDateShortDate, nullptr, "12/12/2026"},
        {"POSIX", host::kDateLongDate, nullptr, "Saturday, December 12, 2026"},
        {"C", 0, "ddd d MMM yy", "Sat 12 Dec 26"},
        {"C", 0, "dd.MM.yyyy 'at' y", "12.12.2026 at 26"},
        {"C", 0, "''d''", "'12'"},
    };
    // With a null picture the flags choose a layout; with flags 0 the picture is used, where d,
    // dd, ddd, MMM, yy, yyyy and y are fields, quoted text is copied as it stands and a doubled
    // quote gives one quote mark.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[64];
        const int n = host::GetDateFormatForLocale(c.locale, c.flags, &date, c.format, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer), c.text);
        // The count includes the terminating NUL: "12/12/2026" has 10 characters, so 11 comes
        // back.
        EXPECT_EQ(n, static_cast<int>(std::string(c.text).size()) + 1);
    }
}

TEST(DateFormatTest, SizesAndFailures) {
    const host::SystemTime date{2026, 1, 0, 5, 0, 0, 0, 0};
    char buffer[64];
    // A null buffer of size 0 asks only for the size needed; the short layout has no leading
    // zeros, so 8 characters plus the NUL make 9.
    EXPECT_EQ(host::GetDateFormatForLocale("C", host::kDateShortDate, &date, nullptr, nullptr, 0), 9);  // "1/5/2026"
    // Eight bytes cannot hold the 9 needed, so the call returns 0.
    EXPECT_EQ(host::GetDateFormatForLocale("C", host::kDateShortDate, &date, nullptr, buffer, 8), 0);   // too small
    // Two layout flags at once are refused with 0.
    EXPECT_EQ(host::GetDateFormatForLocale("C", host::kDateShortDate | host::kDateLongDate, &date, nullptr,
                                           buffer, sizeof buffer),
              0);
    // A day the month does not have is refused.
    const host::SystemTime february30{2026, 2, 0, 30, 0, 0, 0, 0};
    EXPECT_EQ(host::GetDateFormatForLocale("C", host::kDateShortDate, &february30, nullptr, buffer, sizeof buffer),
              0);
    const host::SystemTime leapDay{2028, 2, 0, 29, 0, 0, 0, 0};
    // 2028 is a leap year, so February 29 is valid: 26 characters plus the NUL give 27.
    EXPECT_EQ(host::GetDateFormatForLocale("C", host::kDateLongDate, &leapDay, nullptr, buffer, sizeof buffer), 27);
    EXPECT_STREQ(buffer, "Tuesday, February 29, 2028");
}

TEST(DateFormatTest, OtherInstalledLocaleUsesItsNames) {
    // Only probes that the locale is installed; the formatter is given the locale's name, not this
    // handle.
    locale_t german = newlocale(LC_TIME_MASK, "de_DE.UTF-8", static_cast<locale_t>(nullptr));
    if (german == static_cast<locale_t>(nullptr)) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    freelocale(german);
    const host::SystemTime date{2026, 12, 0, 12, 0, 0, 0, 0};
    char buffer[64];
    ASSERT_GT(host::GetDateFormatForLocale("de_DE.UTF-8", host::kDateYearMonth, &date, nullptr, buffer, sizeof buffer),
              0);
    EXPECT_STREQ(buffer, "Dezember 2026");
    ASSERT_GT(host::GetDateFormatForLocale("de_DE.UTF-8", host::kDateShortDate, &date, nullptr, buffer, sizeof buffer),
              0);
    EXPECT_STREQ(buffer, "12.12.2026");
}

}  // namespace
