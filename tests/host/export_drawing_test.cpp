// What the export draws of a page: master items unless overridden, layers
// that print, no guides or notes, items under their matrices, strokes.
#include <gtest/gtest.h>

#include "export_test_support.h"

namespace {

using namespace exporttest;

// Every probe has an item here. Master items 30 and 31 sit on the Back layer, and page 41
// overrides 31. Item 50 is on a layer that is not visible and 51 on one that does not print. The
// guide (52) and the note (53) have fills. Frame 54 is scaled by 2 and moved 300 to the right, so
// its 0-50 square covers 300-400. Frame 55 is a 4-point stroke with no fill.
const char* const kDocument = R"({"format": "vdphost document", "version": 1, "name": "Drawing.lyt",
  "pageSize": [600, 400],
  "layers": [{"id": 10, "name": "Back"}, {"id": 11, "name": "Hidden", "visible": false},
             {"id": 12, "name": "NoPrint", "printable": false}, {"id": 13, "name": "Front"}],
  "masterSpreads": [{"id": 20, "name": "A-Master", "pages": [{"id": 21, "bounds": [0, 0, 600, 400]}],
    "layers": [{"id": 22, "layer": "Back", "items": [
      {"id": 30, "class": "frame", "bounds": [0, 200, 100, 300], "fill": "Black", "stroke": "None"},
      {"id": 31, "class": "frame", "bounds": [100, 200, 200, 300], "fill": "Black", "stroke": "None"}]}]}],
  "spreads": [{"id": 40, "pages": [{"id": 41, "bounds": [0, 0, 600, 400], "master": "A-Master", "masterPage": 0,
                                    "overridden": [31]}],
    "layers": [
      {"id": 42, "layer": "Hidden", "items": [
        {"id": 50, "class": "frame", "bounds": [0, 0, 100, 100], "fill": "Black", "stroke": "None"}]},
      {"id": 43, "layer": "NoPrint", "items": [
        {"id": 51, "class": "frame", "bounds": [100, 0, 200, 100], "fill": "Black", "stroke": "None"}]},
      {"id": 44, "layer": "Front", "items": [
        {"id": 52, "class": "guide", "bounds": [200, 0, 300, 100], "fill": "Black"},
        {"id": 53, "class": "note", "bounds": [200, 300, 300, 400], "fill": "Black"},
        {"id": 54, "class": "frame", "bounds": [0, 0, 50, 50], "matrix": [2, 0, 0, 2, 300, 0], "fill": "Black",
         "stroke": "None"},
        {"id": 55, "class": "frame", "bounds": [400, 200, 500, 300], "stroke": "Black", "strokeWeight": 4}]}]}]})";

struct Probe {
    const char* what;
    int x, y;
    // Whether the pixel should be near black.
    bool dark;
};

TEST(ExportDrawingTest, DrawsWhatPrintsAndNothingElse) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenText("drawing.json", kDocument);
    ASSERT_FALSE(doc.IsNil());
    // Exports page index 0 with no bleed, so the image is the 600 by 400 page.
    ASSERT_EQ(f.ExportEPS(doc, f.Path("drawing.eps"), {0}, 0), host::kSuccess);
    const Image image = Render(f.Path("drawing.eps"), true);
    ASSERT_EQ(image.width, 600);
    // 390,90 lies inside the scaled square (300-400) and 290,50 just left of it. 400,250 is on
    // frame 55's left edge, where its stroke runs, and 450,250 is its unfilled middle.
    for (const Probe& p : {Probe{"master item", 50, 250, true}, Probe{"overridden master item", 150, 250, false},
                           Probe{"hidden layer", 50, 50, false}, Probe{"non-printing layer", 150, 50, false},
                           Probe{"guide", 250, 50, false}, Probe{"note", 250, 350, false},
                           Probe{"scaled frame's far corner", 390, 90, true}, Probe{"left of it", 290, 50, false},
                           Probe{"stroke", 400, 250, true}, Probe{"inside the stroke", 450, 250, false}}) {
        const Rgb c = image.At(p.x, p.y);
        // Dark means every channel is below 60.
        EXPECT_EQ(c.r < 60 && c.g < 60 && c.b < 60, p.dark) << p.what << " " << Describe(c);
    }
}

// The numbers the page's drawing writes: fixed point rounded to four
// decimals, trailing zeros and a bare point dropped, no negative zero, and
// coordinates clamped far beyond any page. Whole numbers and fractions take
// different ways to the text, so both are in the table.
struct NumberCase {
    const char* name;
    const char* matrix;  // the frame's matrix, as the document gives it
    const char* concat;  // the line that the export writes for it
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.name; }

class ExportNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ExportNumberTest, MatrixAndPathAreWrittenAsPostScriptNumbers) {
    const NumberCase& c = GetParam();
    // The bounds mix a negative, a half and a quarter, so the path line tests whole numbers and
    // fractions as well. The case's matrix is spliced in unchanged.
    const std::string document = std::string(R"({"format": "vdphost document", "version": 1, "name": "Numbers.lyt",
      "pageSize": [600, 400], "layers": [{"id": 10, "name": "Front"}],
      "spreads": [{"id": 40, "pages": [{"id": 41, "bounds": [0, 0, 600, 400]}],
        "layers": [{"id": 44, "layer": "Front", "items": [
          {"id": 54, "class": "frame", "bounds": [-12, 0.5, 50.25, 50], "matrix": )") +
                                 c.matrix + R"(, "fill": "Black", "stroke": "None"}]}]}]})";
    ExportFixture f;
    const host::UIDRef doc = f.OpenText("numbers.json", document);
    ASSERT_FALSE(doc.IsNil());
    ASSERT_EQ(f.ExportEPS(doc, f.Path("numbers.eps"), {0}, 0), host::kSuccess);
    const std::string eps = ReadText(f.Path("numbers.eps"));
    // The matrix must appear as a PostScript array followed by " concat" and a line end.
    EXPECT_NE(eps.find(std::string(c.concat) + " concat\n"), std::string::npos) << eps;
    // The path comes from the bounds themselves, corner by corner: -12,0.5, then 50.25,0.5,
    // 50.25,50 and -12,50. It is the same whatever the matrix.
    EXPECT_NE(eps.find("newpath -12 0.5 moveto 50.25 0.5 lineto 50.25 50 lineto -12 50 lineto closepath"),
              std::string::npos)
        << eps;
}

// Traced through the rules: 1.23456 rounds to 1.2346; 2.00004 rounds to 2.0000, which drops to 2;
// 3.99996 rounds to 4. -0.00001 and -0.00004 round to a negative zero, which is written 0, as is
// -0.0. 1e12 and -1e12 are clamped to plus and minus 1000000000.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ExportNumberTest,
    ::testing::Values(NumberCase{"Whole", "[2, 0, 0, -1, 300, -7]", "[2 0 0 -1 300 -7]"},
                      NumberCase{"Fractions", "[0.5, 0.25, -0.125, 1.5, 10.75, 0.0625]",
                                 "[0.5 0.25 -0.125 1.5 10.75 0.0625]"},
                      NumberCase{"RoundedToFourDecimals", "[1.23456, 0, 0, 1, 2.00004, 3.99996]",
                                 "[1.2346 0 0 1 2 4]"},
                      NumberCase{"NoNegativeZero", "[1, -0.00001, -0.0, 1, -0.00004, 0]", "[1 0 0 1 0 0]"},
                      NumberCase{"Clamped", "[1, 0, 0, 1, 1e12, -1e12]", "[1 0 0 1 1000000000 -1000000000]"}),
    [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

}  // namespace
