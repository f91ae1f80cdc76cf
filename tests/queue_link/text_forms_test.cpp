// Small text conversions: names from a folder listing and leading numbers.
#include <gtest/gtest.h>

#include <climits>

#include "jolex_prefs_file.h"
#include "wide_text.h"

namespace {

// Each UTF-16 input must convert successfully and give exactly the listed bytes. The cases rise
// from empty and ASCII through two-, three- and four-byte UTF-8 forms. The four-byte ones come
// from surrogate pairs, up to U+10FFFF, the highest code point.
TEST(WideToUTF8Test, TakesCharactersBeyondU0000FFFFFromTheirSurrogates) {
    const std::vector<std::pair<std::u16string, std::string>> cases = {
        {u"", ""},
        {u"job.json", "job.json"},
        {u"n\u00e4me", "n\xC3\xA4me"},
        {u"\u20ac", "\xE2\x82\xAC"},
        {u"\U0001F600.json", "\xF0\x9F\x98\x80.json"},
        {u"\U0010FFFF", "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& [wide, utf8] : cases) {
        std::string out;
        EXPECT_TRUE(WideToUTF8(wide, out));
        EXPECT_EQ(out, utf8);
    }
}

TEST(WideToUTF8Test, RefusesUnpairedSurrogates) {
    // A lone high surrogate, a lone low surrogate, and a high surrogate followed by an ordinary
    // unit must each make the conversion return false.
    for (const std::u16string& bad : {std::u16string(1, char16_t(0xD83D)), std::u16string(1, char16_t(0xDE00)),
                                      std::u16string{char16_t(0xD83D), u'a'}}) {
        std::string out;
        EXPECT_FALSE(WideToUTF8(bad, out));
    }
}

TEST(LeadingDecimalTest, ReadsTheNumberAtTheStart) {
    // Leading whitespace is skipped and one sign is taken only when a digit follows it at once, so
    // "- 5" gives 0. Reading stops at the first non-digit. Values outside int32_t clamp:
    // 2147483648 is one above INT32_MAX and gives INT32_MAX.
    const std::vector<std::pair<const char*, int32_t>> cases = {
        {"114", 114},       {"  42abc", 42},          {"-7", -7},    {"+8", 8},   {"abc", 0},
        {"", 0},            {"- 5", 0},               {"\t12", 12},  {"1.5", 1},  {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN}, {"2147483648", INT32_MAX}, {"-2147483648", INT32_MIN}};
    // Streaming the text into the failure message names the case that failed.
    for (const auto& [text, value] : cases) EXPECT_EQ(LeadingDecimal(text), value) << text;
    // A null pointer is accepted and reads as 0.
    EXPECT_EQ(LeadingDecimal(nullptr), 0);
}

}  // namespace
