// Swatch colours in the document file: read, written back unchanged, and
// refused with the swatch's name when they cannot be painted with.
#include <gtest/gtest.h>

#include "document_test_support.h"

namespace {

// Builds a document text whose only change from the item-less SimpleDocument is a "swatches" key,
// spliced in right after the pageSize entry; the anchor must appear in exactly this spacing, and
// its first occurrence is the one replaced.
std::string WithSwatches(const std::string& swatches) {
    std::string text = doctest::SimpleDocument("[]");
    const std::string anchor = R"("pageSize": [612, 792],)";
    return text.replace(text.find(anchor), anchor.size(), anchor + " \"swatches\": " + swatches + ",");
}

// The input leaves out "None", yet the writer puts it first, keeps the three built-ins as bare
// names and each colour object with its values; writing a document read from that output must give
// the same text again.
TEST(SwatchFileTest, ColoursSurviveARoundTripAndBuiltInsStayNames) {
    doctest::DocumentHostTest t;
    const host::UIDRef doc = t.New(WithSwatches(
        R"(["Paper", "Black", "Registration", {"name": "Sky", "cmyk": [0.4, 0.1, 0, 0]},
            {"name": "Leaf", "rgb": [0.25, 0.5, 1]}])"));
    ASSERT_FALSE(doc.IsNil());
    const std::string written = t.Host().DocumentText(doc);
    // Checks the order of the four bare names and that a colour object follows them, not the
    // values inside it.
    EXPECT_NE(written.find(R"("swatches": ["None", "Paper", "Black", "Registration", {)"), std::string::npos)
        << written;
    EXPECT_NE(written.find(R"("cmyk": [0.4, 0.1, 0, 0])"), std::string::npos);
    EXPECT_NE(written.find(R"("rgb": [0.25, 0.5, 1])"), std::string::npos);
    // A second document is read from the written text, so the comparison below proves the written
    // form reads back into the same file.
    const host::UIDRef again = t.New(written);
    ASSERT_FALSE(again.IsNil());
    EXPECT_EQ(t.Host().DocumentText(again), written);
}

// One refused list: the case label, the swatch array as JSON, and a fragment the last trace record
// must contain.
struct Refusal {
    const char* name;
    const char* swatches;
    const char* reason;
};

// Lets gtest print a failing case by its label rather than by its bytes.
void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

class SwatchRefusalTest : public ::testing::TestWithParam<Refusal> {};

// A refused list makes New return a nil reference, and the reason, quoting the swatch's name, is
// the newest trace record.
TEST_P(SwatchRefusalTest, NamesTheSwatch) {
    doctest::DocumentHostTest t;
    EXPECT_TRUE(t.New(WithSwatches(GetParam().swatches)).IsNil());
    const auto& trace = t.Host().Trace();
    // Guards trace.back(), which an empty trace could not answer.
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace.back().text.find(GetParam().reason), std::string::npos) << trace.back().text;
}

// The rules these cases pin down: a bare name other than the built-ins needs values, an object
// takes exactly one of four cmyk or three rgb numbers, each from 0 to 1, and needs a name unique
// in the list; a value out of range gets the same message as a wrong count.
INSTANTIATE_TEST_SUITE_P(
    Cases, SwatchRefusalTest,
    ::testing::Values(Refusal{"PlainNameWithoutValues", R"(["Gold"])", "\"Gold\" needs"},
                      Refusal{"ObjectWithoutValues", R"([{"name": "Gold"}])", "\"Gold\" needs either"},
                      Refusal{"BothKeys", R"([{"name": "Gold", "cmyk": [0, 0, 0, 1], "rgb": [0, 0, 0]}])",
                              "\"Gold\" needs either"},
                      Refusal{"ThreeCMYKValues", R"([{"name": "Gold", "cmyk": [0, 0.2, 1]}])", "\"Gold\" needs four"},
                      Refusal{"FourRGBValues", R"([{"name": "Gold", "rgb": [1, 0.8, 0, 0]}])", "\"Gold\" needs three"},
                      Refusal{"ValueAboveOne", R"([{"name": "Gold", "rgb": [1, 1.5, 0]}])", "\"Gold\" needs three"},
                      Refusal{"NegativeValue", R"([{"name": "Gold", "cmyk": [0, -0.1, 1, 0]}])", "\"Gold\" needs four"},
                      Refusal{"TextValue", R"([{"name": "Gold", "cmyk": [0, "a", 1, 0]}])", "\"Gold\" needs four"},
                      Refusal{"NoName", R"([{"cmyk": [0, 0, 1, 0]}])", "a swatch needs a name"},
                      Refusal{"Twice", R"([{"name": "Gold", "cmyk": [0, 0, 1, 0]}, {"name": "Gold", "rgb": [1, 1, 0]}])",
                              "\"Gold\" is listed twice"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
