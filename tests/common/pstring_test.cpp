// PString operations: copies, appends and conversions cut at 255 characters,
// the extension, case-blind equality and the comparison with a terminated string.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/pstring.h"

namespace {

// A 256-byte field with guard bytes behind it, so a write past the field shows.
struct Field {
    // The 16 bytes after the 256-byte field are guards. Each is set to 0xEE, and a changed guard
    // means a write past the field.
    uint8_t bytes[kPStringFieldSize + 16];
    Field() { std::memset(bytes, 0xEE, sizeof bytes); }
    // The delegating constructor fills the guards first, then writes the count and the text.
    explicit Field(const std::string& text) : Field() {
        bytes[0] = static_cast<uint8_t>(text.size());
        std::memcpy(bytes + 1, text.data(), text.size());
    }
    uint8_t* p() { return bytes; }
    std::string text() const { return std::string(PStrView(bytes)); }
    bool guardIntact() const {
        for (size_t i = kPStringFieldSize; i < sizeof bytes; ++i)
            if (bytes[i] != 0xEE) return false;
        return true;
    }
};

std::string Letters(size_t n, char c = 'a') { return std::string(n, c); }

// A 300-character source keeps only 255 characters. Exactly 255 is kept whole.
TEST(PStringTest, FromCStrCopiesAndCutsAt255) {
    struct Case {
        std::string source;
        std::string expected;
    };
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {Letters(255), Letters(255)},
        {Letters(300), Letters(255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.size());
        Field f;
        PStrFromCStr(f.p(), c.source.c_str());
        EXPECT_EQ(f.text(), c.expected);
        EXPECT_TRUE(f.guardIntact());
    }
}

// Each null argument must leave the field untouched. A null copy source answers 0 characters.
TEST(PStringTest, NullArgumentsDoNothing) {
    Field f("keep");
    PStrFromCStr(f.p(), nullptr);
    PStrAppendCStr(f.p(), nullptr);
    PStrAppend(f.p(), nullptr);
    EXPECT_EQ(PStrCopy(f.p(), nullptr), 0);
    CStrToPStrInPlace(nullptr);
    PStrFromCStr(nullptr, "x");
    PStrToCStr(nullptr, f.p());
    EXPECT_EQ(f.text(), "keep");
}

TEST(PStringTest, CopyReturnsTheCount) {
    Field source("hello"), destination;
    EXPECT_EQ(PStrCopy(destination.p(), source.p()), 5);
    EXPECT_EQ(destination.text(), "hello");
}

// Appends stop at 255 characters in total: 100 + 200 gives 255, 100 + 155 fits exactly, and 255 +
// 1 stays at 255. The C-string append must give the same result as the PString append.
TEST(PStringTest, AppendsKeepAtMost255) {
    struct Case {
        size_t have;
        size_t added;
        size_t expected;
    };
    const Case cases[] = {{100, 200, 255}, {100, 155, 255}, {100, 100, 200}, {255, 1, 255}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.have << " + " << c.added);
        Field pstr(Letters(c.have, 'x'));
        PStrAppend(pstr.p(), Field(Letters(c.added, 'y')).p());
        EXPECT_EQ(pstr.text(), (Letters(c.have, 'x') + Letters(c.added, 'y')).substr(0, c.expected));
        EXPECT_TRUE(pstr.guardIntact());

        Field cstr(Letters(c.have, 'x'));
        PStrAppendCStr(cstr.p(), Letters(c.added, 'y').c_str());
        EXPECT_EQ(cstr.text(), pstr.text());
        EXPECT_TRUE(cstr.guardIntact());
    }
}

TEST(PStringTest, ToCStrTerminates) {
    Field source("path/name");
    char buffer[16];
    // The buffer is prefilled with 'Z', so EXPECT_STREQ passes only if the conversion writes its
    // own terminator.
    std::memset(buffer, 'Z', sizeof buffer);
    PStrToCStr(buffer, source.p());
    EXPECT_STREQ(buffer, "path/name");
}

TEST(PStringTest, CStrToPStrInPlaceCutsAt255) {
    for (const size_t n : {size_t{0}, size_t{3}, size_t{255}, size_t{300}}) {
        SCOPED_TRACE(n);
        std::string buffer = Letters(n, 'q');
        // Zero padding up to 400 bytes keeps the 300-letter case terminated. The resulting count
        // stops at 255.
        buffer.resize(400, '\0');
        CStrToPStrInPlace(buffer.data());
        const auto* p = reinterpret_cast<const uint8_t*>(buffer.data());
        EXPECT_EQ(PStrView(p), Letters(n < 255 ? n : 255, 'q'));
    }
}

TEST(PStringTest, FromLongWritesDecimalText) {
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"}, {7, "7"}, {-42, "-42"}, {2147483647, "2147483647"}, {-2147483647 - 1, "-2147483648"}};
    for (const auto& [value, text] : cases) {
        Field f;
        PStrFromLong(value, f.p());
        EXPECT_EQ(f.text(), text);
    }
}

// The extension runs from the last dot to the end, dot included. A leading dot makes the whole
// name the extension, and no dot gives "".
TEST(PStringTest, ExtensionFromTheLastDot) {
    const std::pair<const char*, const char*> cases[] = {
        {"job.final.vps", ".vps"}, {"noextension", ""}, {".hidden", ".hidden"}, {"trailing.", "."}, {"", ""}};
    for (const auto& [name, extension] : cases) {
        SCOPED_TRACE(name);
        Field f;
        PStrExtension(Field(name).p(), f.p());
        EXPECT_EQ(f.text(), extension);
    }
}

// The result is 0 when the strings match and -1 otherwise. Only A to Z fold: '[' and '{' differ by
// 0x20 but are not letters, and the UTF-8 bytes of Ä and ä stay distinct.
TEST(PStringTest, EqualNoCaseFoldsOnlyAsciiLetters) {
    struct Case {
        std::string a, b;
        int16_t expected;
    };
    const Case cases[] = {
        {"Plenwise", "PLENWISE", 0},  {"abc", "abcd", -1},         {"", "", 0},
        {"a[", "A{", -1},             {"\xC3\x84", "\xC3\xA4", -1},  // only A to Z fold
        {"Job-1", "jOB-1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(PStrEqualNoCase(Field(c.a).p(), Field(c.b).p()), c.expected);
    }
}

// The result is -1, 0 or 1, and bytes compare as unsigned, so 0xE9 sorts above 'e'. A null C
// string counts as empty, the PString ends at its first zero byte, and the C string is cut at 255.
TEST(PStringTest, ComparePStrCStrOrdersAsUnsignedBytes) {
    struct Case {
        const char* cString;
        std::string pString;
        int16_t expected;
    };
    const std::string longText = Letters(300, 'm');
    const Case cases[] = {
        {"abc", "abd", -1},
        {"abd", "abc", 1},
        {"", "", 0},
        {nullptr, "", 0},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"\xE9", "e", 1},                   // unsigned: 0xE9 is above 'e'
        {"ab", std::string("ab\0cd", 5), 0},  // the PString ends at its zero byte
        {longText.c_str(), Letters(255, 'm'), 0},  // the terminated string is cut at 255
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cString != nullptr ? c.cString : "(null)");
        EXPECT_EQ(ComparePStrCStr(c.cString, Field(c.pString).p()), c.expected);
    }
    // A null PString also counts as empty: "" equals it, and "a" is greater.
    EXPECT_EQ(ComparePStrCStr("", nullptr), 0);
    EXPECT_EQ(ComparePStrCStr("a", nullptr), 1);
}

}  // namespace
