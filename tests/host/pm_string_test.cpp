// The host string's conversions between UTF-8 and UTF-16.
#include <gtest/gtest.h>

#include "host/pm_string.h"

namespace {

struct Case {
    const char* utf8;
    std::u16string utf16;
};

TEST(PMStringTest, RoundTripsIncludingCharactersBeyondTheBasicPlane) {
    const Case cases[] = {
        {"", u""},
        {"plain", u"plain"},
        {"Gr\xC3\xBC\xC3\x9F" "e", u"Gr\u00FC\u00DFe"},
        {"\xE2\x82\xAC 5", u"\u20AC 5"},
        {"\xF0\x9F\x98\x80.json", u"\U0001F600.json"},  // surrogate pair
    };
    for (const Case& c : cases) {
        host::PMString s(c.utf8);
        EXPECT_EQ(s.GetUTF16(), c.utf16) << c.utf8;
        EXPECT_EQ(s.GetUTF8String(), c.utf8);
        EXPECT_TRUE(host::IsValidUtf8(c.utf8));
    }
}

TEST(PMStringTest, BrokenInputBecomesReplacementCharacters) {
    EXPECT_FALSE(host::IsValidUtf8("a\xC3"));
    EXPECT_FALSE(host::IsValidUtf8("\xED\xA0\x80"));  // an encoded surrogate
    EXPECT_FALSE(host::IsValidUtf8("\xC0\xAF"));      // overlong
    EXPECT_EQ(host::Utf8ToUtf16("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(host::Utf16ToUtf8(std::u16string(1, char16_t{0xD800})), "\xEF\xBF\xBD");
}

}  // namespace
