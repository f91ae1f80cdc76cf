#include "job_file/postscript_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vespren {
namespace {

// Every byte that would end a name becomes "_", printable ASCII stays, and
// what was there before the name is kept.
TEST(PostScriptNameTest, OnlyTheBytesThatEndANameAreReplacedInAsciiNames) {
    const std::string delimiters("\0\t\n\f\r ()<>[]{}/%", 16);
    std::string out = "/";
    AppendPostScriptName(out, delimiters);
    EXPECT_EQ(out, "/" + std::string(16, '_'));

    std::string kept;
    for (int c = 0x21; c < 0x7F; ++c)
        if (delimiters.find(static_cast<char>(c)) == std::string::npos) kept += static_cast<char>(c);
    out = "/";
    AppendPostScriptName(out, kept);
    EXPECT_EQ(out, "/" + kept);

    out = "/job";
    AppendPostScriptName(out, "");
    EXPECT_EQ(out, "/job");
}

struct NameCase {
    const char* name;
    std::string text;
    std::string expected;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class PostScriptNameCaseTest : public ::testing::TestWithParam<NameCase> {};

// Bytes an interpreter would not read as part of a name (binary-token bytes
// 128-159 inside UTF-8 characters, ^D, DEL, any byte beyond ASCII) are
// written as "#" and two hexadecimal digits, so the name stays one token.
TEST_P(PostScriptNameCaseTest, WritesOneNameToken) {
    std::string out = "/";
    AppendPostScriptName(out, GetParam().text);
    EXPECT_EQ(out, "/" + GetParam().expected);
    for (size_t i = 1; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        EXPECT_TRUE(c >= 0x21 && c < 0x7F) << "byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PostScriptNameCaseTest,
    ::testing::Values(NameCase{"Umlaut", "\xC3\x96l-Preise", "#C3#96l-Preise"},
                      NameCase{"Acute", "CAF\xC3\x89", "CAF#C3#89"},
                      NameCase{"SharpS", "Gr\xC3\xBC\xC3\x9F" "e", "Gr#C3#BC#C3#9Fe"},
                      NameCase{"Apostrophe", "Joe\xE2\x80\x99s", "Joe#E2#80#99s"},
                      NameCase{"EuroAndBlank", "\xE2\x82\xAC Preise", "#E2#82#AC_Preise"},
                      NameCase{"ControlBytes", std::string("a\x04" "b\x7F" "c\x01", 6), "a#04b#7Fc#01"}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vespren
