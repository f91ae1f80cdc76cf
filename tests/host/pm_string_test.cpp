// The host string's conversions between UTF-8 and UTF-16.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "host/pm_stream.h"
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

// One other character anywhere in an ASCII text (first, last, in between,
// in short and long texts) is seen and converted, and a broken byte anywhere
// makes the text invalid.
TEST(PMStringTest, OneOtherCharacterAnywhereInALongAsciiText) {
    struct Other {
        const char* utf8;
        char16_t utf16;
    };
    const Other others[] = {{"\xC3\xA9", u'\u00E9'}, {"\xC4\x80", u'\u0100'}, {"\xE4\xB8\xAD", u'\u4E2D'},
                            {"\xEF\xBF\xBF", u'\uFFFF'}};
    for (const Other& other : others) {
        for (size_t length : {15u, 16u, 17u, 33u}) {
            for (size_t at = 0; at < length; ++at) {
                std::string utf8(length, 'a');
                std::u16string utf16(length, u'a');
                utf8.replace(at, 1, other.utf8);
                utf16[at] = other.utf16;
                EXPECT_EQ(host::Utf8ToUtf16(utf8), utf16) << length << " " << at;
                EXPECT_EQ(host::Utf16ToUtf8(utf16), utf8) << length << " " << at;
                EXPECT_TRUE(host::IsValidUtf8(utf8)) << length << " " << at;
                std::string broken(length, 'a');
                broken[at] = '\xFF';
                EXPECT_FALSE(host::IsValidUtf8(broken)) << length << " " << at;
            }
        }
    }
    EXPECT_EQ(host::Utf16ToUtf8(std::u16string(40, u'z')), std::string(40, 'z'));
    // Into a string that already holds a longer text: only the new one is left.
    std::string into(50, 'q');
    host::Utf16ToUtf8(u"\u00E9t\u00E9", into);
    EXPECT_EQ(into, "\xC3\xA9t\xC3\xA9");
    host::Utf16ToUtf8(u"ab", into);
    EXPECT_EQ(into, "ab");
    EXPECT_EQ(host::Utf8ToUtf16(std::string(40, 'z')), std::u16string(40, u'z'));
    std::u16string wide(50, u'q');
    host::Utf8ToUtf16("\xC3\xA9t\xC3\xA9", wide);
    EXPECT_EQ(wide, u"\u00E9t\u00E9");
    host::Utf8ToUtf16("ab", wide);
    EXPECT_EQ(wide, u"ab");
}

// The stream form: the count of UTF-16 units, then each unit, all little-endian;
// a text the stream cannot hold whole reads as empty.
TEST(PMStringTest, StreamFormIsCountThenLittleEndianUnits) {
    struct StreamCase {
        std::u16string text;
        std::vector<uint8_t> bytes;
    };
    const StreamCase cases[] = {
        {u"", {0, 0, 0, 0}},
        {u"Ab", {2, 0, 0, 0, 'A', 0, 'b', 0}},
        {u"\u20AC\U0001F600", {3, 0, 0, 0, 0xAC, 0x20, 0x3D, 0xD8, 0x00, 0xDE}},
    };
    for (const StreamCase& c : cases) {
        host::PMString written(c.text);
        host::InterfacePtr<host::MemoryStream> out(host::MemoryStream::CreateWriting());
        written.ReadWrite(out.get());
        EXPECT_EQ(out->Data(), c.bytes) << c.bytes.size();
        host::PMString read("stale");
        host::InterfacePtr<host::MemoryStream> in(host::MemoryStream::CreateReadingInPlace(c.bytes));
        read.ReadWrite(in.get());
        EXPECT_EQ(read.GetUTF16(), c.text) << c.bytes.size();
        EXPECT_TRUE(in->IsGood());
        EXPECT_EQ(in->BytesRemaining(), 0);
        // Cut anywhere inside the units: nothing of the text is kept.
        for (size_t cut = 4; cut < c.bytes.size(); ++cut) {
            const std::vector<uint8_t> partial(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
            host::PMString shortRead("stale");
            host::InterfacePtr<host::MemoryStream> cutIn(host::MemoryStream::CreateReadingInPlace(partial));
            shortRead.ReadWrite(cutIn.get());
            EXPECT_EQ(shortRead.GetUTF16(), u"") << cut;
        }
    }
}

}  // namespace

namespace {

// A memory stream reads runs of every length where its bytes are, and a run
// or a number the stream holds only part of takes what there is: the stream
// goes bad and ends, and a number keeps the value it had.
TEST(MemoryStreamTest, ReadsWholeAndPartRunsAsWrittenTheyWere) {
    std::vector<uint8_t> bytes(40);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);
    for (int32_t count = 1; count <= 20; ++count) {
        const auto wanted = static_cast<size_t>(count);
        for (const size_t held : {wanted, wanted + 3, wanted - 1}) {
            const std::span<const uint8_t> in(bytes.data(), held);
            host::InterfacePtr<host::MemoryStream> stream(host::MemoryStream::CreateReadingInPlace(in));
            std::vector<uint8_t> read(static_cast<size_t>(count), 0);
            const int32_t got = stream->XferByte(read.data(), count);
            const size_t whole = std::min(held, static_cast<size_t>(count));
            EXPECT_EQ(got, static_cast<int32_t>(whole)) << count << " of " << held;
            EXPECT_TRUE(std::equal(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(whole), bytes.begin()))
                << count << " of " << held;
            EXPECT_TRUE(std::all_of(read.begin() + static_cast<std::ptrdiff_t>(whole), read.end(),
                                    [](uint8_t b) { return b == 0; }))
                << count << " of " << held;
            EXPECT_EQ(stream->IsGood(), held >= static_cast<size_t>(count)) << count << " of " << held;
            EXPECT_EQ(stream->BytesRemaining(), static_cast<int64_t>(held - whole)) << count << " of " << held;
        }
    }
    for (size_t held = 0; held <= 5; ++held) {
        host::InterfacePtr<host::MemoryStream> stream(
            host::MemoryStream::CreateReadingInPlace(std::span<const uint8_t>(bytes.data(), held)));
        int32_t value = 7;
        stream->XferInt32(value);
        EXPECT_EQ(value, held >= 4 ? static_cast<int32_t>(0xA3A2A1A0u) : 7) << held;
        EXPECT_EQ(stream->IsGood(), held >= 4) << held;
        EXPECT_EQ(stream->BytesRemaining(), static_cast<int64_t>(held >= 4 ? held - 4 : 0)) << held;
    }
    host::InterfacePtr<host::MemoryStream> out(host::MemoryStream::CreateWriting());
    int32_t value = static_cast<int32_t>(0xA3A2A1A0u);
    out->XferInt32(value);
    out->XferByte(bytes.data() + 4, 17);
    EXPECT_EQ(out->Data(), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 21));
}

}  // namespace
