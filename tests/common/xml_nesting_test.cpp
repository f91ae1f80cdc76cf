// The nesting check against the parser it guards: for every case, and in each
// of the three ways the parser may be told to read, the depth the check
// finds must be the depth of the tree the parser builds from the same text
// (elements it had begun when it stopped at a fault included). A check that
// reads less deep than the parser lets a stack-exhausting text through.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "common/xml_nesting.h"

namespace {

std::string Repeat(const std::string& piece, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// More than the limit: a text the check must refuse.
constexpr size_t kDeep = kXmlNestingLimit + 44;

struct NestingCase {
    const char* name;
    std::string text;
    size_t parserDepth;  // the depth of the parser's tree, read by the parser below as well
};

void PrintTo(const NestingCase& c, std::ostream* os) { *os << c.name; }

size_t TreeDepth(const TiXmlNode* node) {
    size_t deepest = 0;
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
        if (child->ToElement() != nullptr) deepest = std::max(deepest, 1 + TreeDepth(child));
    return deepest;
}

// The parser's own depth: the text with zero bytes behind it, as the plug-ins parse it.
size_t ParserDepth(const std::string& text, TiXmlEncoding encoding) {
    std::string padded = text;
    padded.append(4, '\0');
    TiXmlDocument document;
    document.Parse(padded.c_str(), nullptr, encoding);
    return TreeDepth(&document);
}

const std::string kDeepTags = Repeat("<a>", kDeep);

const NestingCase kCases[] = {
    {"Empty", "", 0},
    {"OneElement", "<a/>", 1},
    {"NestedAndClosed", "<a><b><c/></b></a>", 3},
    {"SettingsFileShape", "<?xml version=\"1.0\" ?>\n<configuration><!-- c --><engine><x>1</x></engine></configuration>", 3},
    {"DeepRunOfOpenTags", kDeepTags, kDeep},
    // The declaration ends at its first '>' outside the values it reads as
    // attributes: "?>" never comes.
    {"DeclarationWithoutQuestionMark", "<?xml version=\"1.0\">" + kDeepTags, kDeep},
    {"DeclarationClosedLater", "<?xml version=\"1.0\">" + kDeepTags + "?>", kDeep},
    // A quoted version may hold '>'; the declaration goes on past it.
    {"DeclarationQuoteHoldsBracket", "<?xml version=\"a>" + Repeat("<a>", 3) + "\"?><r><s/></r>", 2},
    // Another attribute's quote is not read as one: the declaration ends at '>'.
    {"DeclarationOtherQuoteIsNotAQuote", "<?xml foo=\"a>" + kDeepTags + "\"", kDeep},
    // An unknown tag (doctype, processing instruction) ends at its first '>',
    // quotes or not.
    {"UnclosedQuoteInUnknownTag", "<!DOCTYPE x=\"" + Repeat("><a", kDeep), kDeep},
    {"ProcessingInstructionWithQuote", "<?pi a=\"x>" + kDeepTags, kDeep},
    {"UnclosedQuoteAfterEquals", "<1 x=\"" + kDeepTags, kDeep - 1},
    {"UnclosedQuoteAfterEqualsInDoctype", "<!x =\"" + kDeepTags, kDeep - 1},
    // In an element, a quoted value does hold '>' and '<'.
    {"QuotedValueHoldsTags", "<a x=\"<b><c><d>\"><e/></a>", 2},
    {"UnclosedQuoteInElementStops", "<a x=\"" + kDeepTags, 1},
    {"ValueWithoutQuotesEndsAtBracket", "<a x=1><b/></a>", 2},
    {"QuoteInsideUnquotedValueStops", "<a x=1\"><b/></a>", 1},
    {"SameAttributeTwiceStops", "<a x=\"1\" x=\"2\"><b/></a>", 1},
    {"CommentHidesTags", "<a><!--<b><c>--><d/></a>", 2},
    {"CommentStartOverlapsEnd", "<r><!--><a><b>--><c/></r>", 2},
    {"UnclosedCommentStops", "<a><!--<b><c>", 1},
    {"CDataHidesTags", "<a><![CDATA[<b><c>]]><d/></a>", 2},
    {"EndTagIsComparedAsPrefix", "<a><b></bc></a>", 2},
    {"EndTagWithBlanks", "<a><b></b  ></a><c/>", 2},
    {"MismatchedEndTagStops", "<a><b></a><c><d/></c>", 2},
    {"ElementsAfterTheRootAreRead", "<a/><b><c><d/></c></b>", 3},
    {"TextAtTopLevelStops", "x<a><b/></a>", 0},
    {"BlankAfterBracketIsNoElement", "< a><b/>", 1},
    {"HighByteStartsAName", "<\xc3\xa9><b/></\xc3\xa9>", 2},
    {"DeleteByteStartsAName", "<\x7f><b/></\x7f>", 2},
    // A numeric reference runs to the next ';', across tags.
    {"NumericReferenceSpansTags", "<a>&#x" + Repeat("<b>", 5) + "x1;<c/></a>", 2},
    {"DecimalReferenceWithBadDigitStops", "<a>&#1<b>;<c/></a>", 1},
    {"NamedReferencesAreText", "<a>&amp;&lt;&bogus;<b/></a>", 2},
    {"ReferenceInValueSpansQuote", "<a x=\"&#x\"><b>x1;\"><c/></a>", 2},
    {"BadReferenceInValueStops", "<a x=\"&#x\"><b>;\"><c/></a>", 1},
    {"ZeroByteEndsTheText", std::string("<a><b>\0<c><d>", 12), 2},
    // A long run of references to one far ';' costs no more than one pass.
    {"ManyReferencesOneSemicolon", "<a>" + Repeat("&#x", 5000) + ";<b/></a>", 2},
};

// Lead bytes of UTF-8 sequences step over the bytes behind them when the
// parser reads UTF-8, and not otherwise: these depths differ by encoding and
// are only compared with the parser's (their figure is not used).
const NestingCase kEncodingCases[] = {
    {"LeadByteSwallowsBracket", "<a>\xe0<b><c/></b></a>", 0},
    {"LeadByteInValueSwallowsQuote", "<a x=\"\xe0\"><b>\"><c/></a>", 0},
    {"ByteOrderMarkThenDeclaration", "\xef\xbb\xbf<?xml version=\"1.0\"?><a>\xe0<b><c/></b></a>", 0},
    {"DeclarationNamesLatin1", "<?xml version=\"1.0\" encoding=\"latin1\"?><a>\xe0<b><c/></b></a>", 0},
    {"DeclarationNamesUtf8ByReference", "<?xml encoding=\"&#85;tf-8\"?><a>\xe0<b><c/></b></a>", 0},
    {"ByteOrderMarkInsideName", "<\xef\xbb\xbf><a/>", 0},
};

void ExpectSameDepth(const NestingCase& c) {
    for (const auto& [encoding, read] : {std::pair{TIXML_ENCODING_UNKNOWN, XmlReadEncoding::kDetect},
                                         std::pair{TIXML_ENCODING_UTF8, XmlReadEncoding::kUtf8},
                                         std::pair{TIXML_ENCODING_LEGACY, XmlReadEncoding::kLegacy}}) {
        const size_t parser = ParserDepth(c.text, encoding);
        EXPECT_EQ(XmlNestingDepth(c.text, read, SIZE_MAX), parser) << "encoding " << encoding;
        EXPECT_EQ(XmlNestingWithin(c.text, read), parser <= kXmlNestingLimit) << "encoding " << encoding;
    }
}

class NestingLikeTheParser : public testing::TestWithParam<NestingCase> {};

TEST_P(NestingLikeTheParser, DepthIsTheParsersOwn) {
    const NestingCase& c = GetParam();
    // The table's own figure is the parser's when it reads byte by byte.
    EXPECT_EQ(ParserDepth(c.text, TIXML_ENCODING_LEGACY), c.parserDepth);
    ExpectSameDepth(c);
}

INSTANTIATE_TEST_SUITE_P(Cases, NestingLikeTheParser, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<NestingCase>& info) { return std::string(info.param.name); });

class NestingInEachEncoding : public testing::TestWithParam<NestingCase> {};

TEST_P(NestingInEachEncoding, DepthIsTheParsersOwn) { ExpectSameDepth(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Cases, NestingInEachEncoding, testing::ValuesIn(kEncodingCases),
                         [](const testing::TestParamInfo<NestingCase>& info) { return std::string(info.param.name); });

// The refusal itself: the deep texts that the old reading let through are
// refused, and the counting stops once the limit is passed.
TEST(NestingLimit, DeepTextsAreRefusedAndCountingStopsAtTheLimit) {
    const std::string hidden = "<?xml version=\"1.0\">" + Repeat("<a>", 100'000);
    EXPECT_FALSE(XmlNestingWithin(hidden, XmlReadEncoding::kDetect));
    EXPECT_EQ(XmlNestingDepth(hidden, XmlReadEncoding::kDetect, 10), 11u);
    EXPECT_TRUE(XmlNestingWithin(Repeat("<a>", kXmlNestingLimit), XmlReadEncoding::kUtf8));
}

}  // namespace
