// Conversions between host strings, PStrings and terminated strings; cuts fall
// on character boundaries.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/pstring.h"
#include "common/text_conversion.h"

namespace {

// Multi-byte characters of two, three and four bytes, used to place a cut inside a character.
const std::string kE = "\xC3\xA9";                   // é, two bytes
const std::string kSmile = "\xF0\x9F\x98\x80";       // U+1F600, four bytes
const std::string kEuro = "\xE2\x82\xAC";            // €, three bytes

// Repeat(kE, 128) gives 256 bytes.
std::string Repeat(const std::string& s, size_t n) {
    std::string out;
    for (size_t i = 0; i < n; ++i) out += s;
    return out;
}

TEST(TextConversionTest, PMStringToPStringCutsAndReports) {
    struct Case {
        std::string text;
        int32_t size;
        std::string expected;
        int16_t result;
    };
    // size counts the length byte, so size 256 leaves 255 bytes of text; result is 0 when the
    // whole text fits and -1 when it is cut. Traces: 128 é are 256 bytes, 255 would split the
    // last, so 254 remain; "a" plus 127 é is exactly 255 and fits; "ab" plus the smile into 5
    // leaves room for 4 bytes, the smile needs bytes 3 to 6, so only "ab"; "x" into 1 has no room
    // at all.
    const Case cases[] = {
        {"abc", 256, "abc", 0},
        {std::string(300, 'x'), 256, std::string(255, 'x'), -1},
        {std::string(255, 'x'), 256, std::string(255, 'x'), 0},
        {"abcdef", 4, "abc", -1},
        // Never half a character: 127 two-byte letters fill 254 bytes, the 128th does not fit.
        {Repeat(kE, 128), 256, Repeat(kE, 127), -1},
        {std::string("a").append(Repeat(kE, 127)), 256, std::string("a").append(Repeat(kE, 127)), 0},
        {std::string("ab").append(kSmile), 5, "ab", -1},
        {std::string("ab").append(kEuro), 6, std::string("ab").append(kEuro), 0},
        {"", 256, "", 0},
        {"x", 1, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text.size() << " bytes into " << c.size);
        // Eight guard bytes of 0xEE past size show any write beyond the field.
        std::vector<uint8_t> buffer(static_cast<size_t>(c.size) + 8, 0xEE);
        EXPECT_EQ(PMStringToPString(host::PMString(c.text), buffer.data(), c.size), c.result);
        EXPECT_EQ(PStrView(buffer.data()), c.expected);
        // The rest of the field after the text must be zero-filled, not left as it was.
        for (size_t i = c.expected.size() + 1; i < static_cast<size_t>(c.size); ++i)
            ASSERT_EQ(buffer[i], 0) << "byte " << i << " behind the text";
        for (size_t i = static_cast<size_t>(c.size); i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xEE) << "byte " << i << " behind the buffer";
    }
}

TEST(TextConversionTest, PMStringToCStringCutsTerminatesAndZeroes) {
    struct Case {
        std::string text;
        int32_t size;
        std::string expected;
    };
    // size counts the terminator: "a", é, "b" into 3 leaves 2 bytes, é would need bytes 2 and 3,
    // so only "a"; the smile needs 5 to fit.
    const Case cases[] = {
        {"abc", 8, "abc"},
        {"abcdefgh", 4, "abc"},
        {std::string("a").append(kE) + "b", 3, "a"},
        {kSmile, 4, ""},
        {kSmile, 5, kSmile},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Four 'Z' guard bytes past size; the last check requires the first of them untouched.
        std::vector<char> buffer(static_cast<size_t>(c.size) + 4, 'Z');
        PMStringToCString(host::PMString(c.text), buffer.data(), c.size);
        EXPECT_STREQ(buffer.data(), c.expected.c_str());
        // Every byte from the text's end up to size must be zero.
        for (size_t i = c.expected.size(); i < static_cast<size_t>(c.size); ++i) ASSERT_EQ(buffer[i], '\0');
        EXPECT_EQ(buffer[static_cast<size_t>(c.size)], 'Z');
    }
}

TEST(TextConversionTest, PStringAndCStringBecomeHostStrings) {
    uint8_t pstr[kPStringFieldSize];
    // Length 3: "x" plus the two bytes of é.
    pstr[0] = static_cast<uint8_t>(kE.size() + 1);
    std::memcpy(pstr + 1, (std::string("x").append(kE)).data(), kE.size() + 1);
    // Starts as "old" so the checks show the text is replaced, not appended to.
    host::PMString out("old");
    PStringToPMString(out, pstr);
    EXPECT_EQ(out.GetUTF8String(), std::string("x").append(kE));
    // A null PString empties the output rather than leaving the earlier text.
    PStringToPMString(out, nullptr);
    EXPECT_TRUE(out.empty());

    CStringToPMString((std::string("file").append(kSmile)).c_str(), out);
    // The four-byte smile becomes two UTF-16 code units.
    EXPECT_EQ(out.GetUTF16(), u"file\U0001F600");
    CStringToPMString(nullptr, out);
    EXPECT_TRUE(out.empty());
}

TEST(TextConversionTest, UTF8ToWideUsesSurrogatePairsAndRefusesBadInput) {
    struct Case {
        std::string utf8;
        bool valid;
        std::u16string wide;
    };
    // Only valid inputs have their output compared; for invalid ones just the false result is
    // checked.
    const Case cases[] = {
        {"plain", true, u"plain"},
        {std::string("caf").append(kE), true, u"caf\u00E9"},
        {kEuro, true, u"\u20AC"},
        {kSmile, true, u"\U0001F600"},  // beyond 0xFFFF: a surrogate pair
        {"\xC0\x80", false, u""},        // overlong
        {"\x80", false, u""},            // lone continuation byte
        {"\xC3", false, u""},            // cut sequence
        {"\xED\xA0\x80", false, u""},    // a surrogate code
        {"\xF4\x90\x80\x80", false, u""},  // above U+10FFFF
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.utf8));
        std::u16string out;
        EXPECT_EQ(UTF8ToWide(c.utf8, out), c.valid);
        if (c.valid) {
            EXPECT_EQ(out, c.wide);
        }
    }
}

TEST(TextConversionTest, ReplaceNonAsciiKeepsOneUnderscorePerCharacter) {
    // Each non-ASCII code point becomes exactly one underscore, the smile included although it is
    // two UTF-16 units; U+007F stays and U+0080 is replaced, the boundary.
    const std::pair<std::u16string, std::u16string> cases[] = {
        {u"h\u00E9ll\u00F6", u"h_ll_"},  // five letters, two accented
        {u"plain", u"plain"},
        {u"a\U0001F600b", u"a_b"},
        {u"\u0080\u007F", u"_\u007F"},
    };
    for (const auto& [in, out] : cases) {
        host::PMString text(in);
        ReplaceNonAscii(text);
        EXPECT_EQ(text.GetUTF16(), out);
    }
}

TEST(TextConversionTest, CutLengthStepsBackToACharacterStart) {
    const std::string text = std::string("a").append(kEuro) + kSmile;  // 1 + 3 + 4 bytes
    // Bytes: 'a' at 0, € at 1 to 3, smile at 4 to 7. Limits 2 and 3 fall inside € and step back to
    // 1; 5 to 7 fall inside the smile and step back to 4; limits of 8 or more keep all 8.
    const std::pair<size_t, size_t> cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 4}, {7, 4}, {8, 8}, {20, 8}};
    for (const auto& [limit, length] : cases) {
        SCOPED_TRACE(limit);
        EXPECT_EQ(Utf8CutLength(text, limit), length);
    }
}

}  // namespace
