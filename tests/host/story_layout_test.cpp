// How the host sets a story in its one font: Courier 10/12 with a fixed
// 0.6 em advance, so lines can be checked by counting characters.
#include <gtest/gtest.h>

#include "../../host/src/export/page_drawer.h"

namespace {

using host::exp::LayoutStory;

struct LayoutCase {
    const char* name;
    std::u16string text;
    double width, height;  // points; 6 pt a character, 12 pt a line after the first 10
    std::vector<std::string> lines;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class StoryLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(StoryLayoutTest, SetsTheLines) {
    EXPECT_EQ(LayoutStory(GetParam().text, GetParam().width, GetParam().height), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoryLayoutTest,
    ::testing::Values(
        LayoutCase{"ParagraphsBreakAtReturns", u"Jane Doe\r12 Harbour Lane", 180, 100, {"Jane Doe", "12 Harbour Lane"}},
        LayoutCase{"LinesWrapAtWords", u"one two three four", 60, 100, {"one two", "three four"}},
        LayoutCase{"AnOverLongWordIsBroken", u"abcdefghijklmno", 36, 100, {"abcdef", "ghijkl", "mno"}},
        LayoutCase{"LinesBelowTheFrameAreDropped", u"a\rb\rc\rd", 60, 34, {"a", "b", "c"}},
        LayoutCase{"AnchorsTakeNoRoom", u"ab\uFFFCcd", 24, 20, {"abcd"}},
        LayoutCase{"EmptyParagraphsKeepTheirLine", u"a\r\rb", 60, 100, {"a", "", "b"}},
        LayoutCase{"LatinOneKeptOtherCharactersQuestionMarks", u"\u00e9\u4e2d\U0001F600", 60, 20,
                   {"\xE9??"}},
        LayoutCase{"TooNarrowForOneCharacter", u"abc", 5, 100, {}},
        LayoutCase{"ATrailingReturnAddsNoLine", u"a\r", 60, 100, {"a"}},
        LayoutCase{"AnAnchorAloneAfterTheLastReturnAddsNoLine", u"a\r\uFFFC", 60, 100, {"a"}},
        LayoutCase{"AnEmptyStoryIsOneEmptyLine", u"", 60, 100, {""}},
        LayoutCase{"ALoneHighSurrogateIsAQuestionMark", u"a\xD800\rb", 60, 100, {"a?", "b"}},
        LayoutCase{"ALongStoryIsSetWhole", std::u16string(700, u'x') + u"\ry", 600, 1000,
                   [] {
                       std::vector<std::string> lines(7, std::string(100, 'x'));
                       lines.push_back("y");
                       return lines;
                   }()}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(StoryLayoutLimitTest, EachCharacterBeyondLatinOneIsAQuestionMarkWhereverItStands) {
    // Stories are made Latin-1 four characters at a time: a character beyond
    // it, an anchor or a surrogate pair at every place of short and long stories.
    const struct {
        std::u16string put;
        std::string shown;
    } kinds[] = {{u"\u00ff", "\xFF"}, {u"\u0100", "?"}, {u"\u4e2d", "?"}, {u"\uFFFC", ""}, {u"\U0001F600", "?"}};
    for (size_t length = 1; length <= 12; ++length) {
        for (size_t at = 0; at < length; ++at) {
            for (const auto& kind : kinds) {
                std::u16string text(length, u'b');
                text.replace(at, 1, kind.put);
                std::string want(length, 'b');
                want.replace(at, 1, kind.shown);
                EXPECT_EQ(host::exp::LayoutStory(text, 600, 100), (std::vector<std::string>{want}))
                    << "at " << at << " of " << length;
            }
        }
    }
}

TEST(StoryLayoutLimitTest, HugeFramesSetTheStoryOnce) {
    EXPECT_EQ(host::exp::LayoutStory(u"a b\rc", 1e300, 1e300), (std::vector<std::string>{"a b", "c"}));
}

}  // namespace
