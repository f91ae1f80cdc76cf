// Whole jobs through `vdphost job` on small documents of their own: the job
// file is read back by the independent stream reader, each of its pages
// composed from the elements it places and rendered by Ghostscript, and the
// pixels say what a printer would print.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "page_pass_fixture.h"
#include "raster_support.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

namespace vesprentest {
namespace {

namespace fs = std::filesystem;

using vdptest::ProgramRun;
using vdptest::ShellQuoted;

const Rgb kPhotoA{200, 30, 30};  // customer00.jpg, the first record's photo
const Rgb kPhotoB{30, 160, 40};  // customer01.jpg, the second record's

// A photo frame of the template whose picture the record's "Photo" names.
std::string PhotoFrame(int id, double left) {
    std::ostringstream text;
    text << "{\"id\": " << id << ", \"class\": \"frame\", \"bounds\": [" << left << ", 90, " << left + 180
         << ", 270], \"stroke\": \"None\", \"content\": {\"id\": " << id + 1 << ", \"class\": \"placed\", \"bounds\": ["
         << left << ", 90, " << left + 180 << ", 270], \"link\": {\"id\": " << id + 2
         << ", \"file\": \"photos/customer.jpg\"}}}";
    return text.str();
}

std::string BlackFrame(int id, double left, double top, double right, double bottom) {
    std::ostringstream text;
    text << "{\"id\": " << id << ", \"class\": \"frame\", \"bounds\": [" << left << ", " << top << ", " << right
         << ", " << bottom << "], \"fill\": \"Black\", \"stroke\": \"None\"}";
    return text.str();
}

using Layer = DocumentLayer;

class PagePassVdphostTest : public ::testing::Test {
protected:
    void SetUp() override { MakePostcardJobFolder(folder_); }

    // The job's template: LayeredDocument's.
    void WriteTemplate(const std::vector<Layer>& layers, int pages, double width = 432,
                       const std::string& masterItems = "", int masterPages = 1) {
        std::ofstream(folder_ / "template.json") << LayeredDocument(layers, pages, masterItems, width, masterPages);
    }

    // The driver's settings file, as a site would change it.
    void Set(const std::string& assignments) {
        const ProgramRun run = Settings("set " + assignments);
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }
    ProgramRun Settings(const std::string& arguments) {
        return vdptest::RunProgram(ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/vespren-settings") +
                                   " --roaming-folder " + ShellQuoted(folder_ / "roaming") + " " + arguments + " 2>&1");
    }

    // Both records through the template; `photoFrames` are the frames the
    // record's photo fills.
    ProgramRun RunJob(const std::vector<int>& photoFrames) {
        std::ostringstream fields;
        for (size_t i = 0; i < photoFrames.size(); ++i)
            fields << (i != 0 ? ", " : "") << "\"" << photoFrames[i] << "\": \"Photo\"";
        std::ofstream(folder_ / "job.json") << "{\"document\": \"template.json\", \"data\": \"postcard_data.csv\","
                                               " \"pictureFields\": {"
                                            << fields.str()
                                            << "}, \"options\": {\"baseJobName\": \"Job\", \"jobFolder\": \"out\"}}";
        return vdptest::RunProgram(ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/vdphost") + " job " +
                                   ShellQuoted(folder_ / "job.json") + " --roaming-folder " +
                                   ShellQuoted(folder_ / "roaming") + " 2>&1");
    }

    // Every page of the one job file, rendered at a point per pixel.
    std::vector<Raster> RenderPages() {
        std::vector<Raster> pages;
        std::string stream;
        for (const auto& entry : fs::recursive_directory_iterator(folder_ / "out"))
            if (entry.path().extension() == ".vps") stream = entry.path().string();
        if (stream.empty()) {
            ADD_FAILURE() << "no job file";
            return pages;
        }
        std::string listing;
        pages = RenderStreamPages(stream, folder_ / "pages", &listing);
        for (const Raster& page : pages) EXPECT_GT(page.width, 0) << listing;
        EXPECT_FALSE(pages.empty()) << listing;
        return pages;
    }

    vdptest::TempFolder folder_;
};

// Two photos at one place of both pages of a spread, with the driver's
// default settings, under which a picture may be reused where it moved.
TEST_F(PagePassVdphostTest, EveryPageOfAFacingSpreadShowsItsPhoto) {
    WriteTemplate({{"L", "", PhotoFrame(34, 18) + ", " + PhotoFrame(44, 432 + 18)}}, 2);
    const ProgramRun run = RunJob({34, 44});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<Raster> pages = RenderPages();
    ASSERT_EQ(pages.size(), 4u);
    for (size_t p = 0; p < pages.size(); ++p) {
        const Rgb expected = p < 2 ? kPhotoA : kPhotoB;
        EXPECT_TRUE(pages[p].At(108, 180).Near(expected)) << "page " << p + 1;
    }
}

struct LayerCase {
    const char* name;
    std::vector<Layer> layers;  // photo frame 34 prints, photo frame 44 does not
};
void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }

class LayerPrintingTest : public PagePassVdphostTest, public ::testing::WithParamInterface<LayerCase> {};

// The same photo on a layer that prints and on one that does not: only the
// printing placement shows, whichever lies in front.
TEST_P(LayerPrintingTest, OnlyThePrintingPlacementPrints) {
    WriteTemplate(GetParam().layers, 1);
    const ProgramRun run = RunJob({34, 44});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<Raster> pages = RenderPages();
    ASSERT_EQ(pages.size(), 2u);
    for (size_t p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].At(108, 180).Near(p == 0 ? kPhotoA : kPhotoB)) << "page " << p + 1;
        EXPECT_TRUE(pages[p].At(324, 180).IsWhite()) << "page " << p + 1;
    }
}

const std::string kPrinting = PhotoFrame(34, 18);
const std::string kElsewhere = PhotoFrame(44, 234);

INSTANTIATE_TEST_SUITE_P(
    Cases, LayerPrintingTest,
    ::testing::Values(
        LayerCase{"NonPrintingBehind", {{"N", "\"printable\": false", kElsewhere}, {"P", "", kPrinting}}},
        LayerCase{"NonPrintingInFront", {{"P", "", kPrinting}, {"N", "\"printable\": false", kElsewhere}}},
        LayerCase{"GuideLayerBehind", {{"G", "\"guide\": true", kElsewhere}, {"P", "", kPrinting}}},
        LayerCase{"GuideLayerInFront", {{"P", "", kPrinting}, {"G", "\"guide\": true", kElsewhere}}}),
    [](const ::testing::TestParamInfo<LayerCase>& info) { return std::string(info.param.name); });

struct SpreadBackgroundCase {
    const char* name;
    bool optimiser;
    bool onMaster;  // on the master spread behind the pages, else on the document's spread
};
void PrintTo(const SpreadBackgroundCase& c, std::ostream* os) { *os << c.name; }

class SpreadBackgroundTest : public PagePassVdphostTest,
                             public ::testing::WithParamInterface<SpreadBackgroundCase> {};

// A background across both pages of a spread (its centre on the left page)
// prints on both, whether it lies on the document's spread or on the master
// spread behind it, with or without the optimiser. A paper-white square on
// the right-hand page in front of it stays white on that page only.
TEST_P(SpreadBackgroundTest, ShowsOnBothPages) {
    const SpreadBackgroundCase& c = GetParam();
    Set(c.optimiser ? "enablePlenwise=1" : "enablePlenwise=0");
    std::string square = BlackFrame(31, 432 + 300, 200, 432 + 350, 250);
    square.replace(square.find("Black"), 5, "Paper");
    const std::string items = BlackFrame(30, -9, -9, 800, 297) + ", " + square;
    if (c.onMaster)
        WriteTemplate({{"L", "", ""}}, 2, 432, items, 2);
    else
        WriteTemplate({{"L", "", items}}, 2);
    const ProgramRun run = RunJob({});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<Raster> pages = RenderPages();
    ASSERT_EQ(pages.size(), 4u);
    for (size_t p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].At(200, 50).IsDark()) << "page " << p + 1;
        const bool rightHand = p % 2 == 1;
        EXPECT_EQ(pages[p].At(325, 225).IsWhite(), rightHand) << "page " << p + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpreadBackgroundTest,
                         ::testing::Values(SpreadBackgroundCase{"PageItemOptimiserOff", false, false},
                                           SpreadBackgroundCase{"PageItemOptimiserOn", true, false},
                                           SpreadBackgroundCase{"MasterItemOptimiserOff", false, true},
                                           SpreadBackgroundCase{"MasterItemOptimiserOn", true, true}),
                         [](const ::testing::TestParamInfo<SpreadBackgroundCase>& info) {
                             return std::string(info.param.name);
                         });

// A picture of the master spread across the spine, with default settings:
// the right-hand page shows the portion beyond the spine at its left edge, and
// the next record's pages show it in the same place (the element reused from
// a page of the first record is measured from the master page behind each).
TEST_F(PagePassVdphostTest, AMasterPictureAcrossTheSpineShowsOnBothPagesInPlace) {
    std::string picture = PhotoFrame(60, 332);
    picture.replace(picture.find("customer.jpg"), 12, "customer00.jpg");
    WriteTemplate({{"L", "", ""}}, 2, 432, picture, 2);
    const ProgramRun run = RunJob({});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<Raster> pages = RenderPages();
    ASSERT_EQ(pages.size(), 4u);
    for (size_t p = 0; p < pages.size(); ++p) {
        const bool rightHand = p % 2 == 1;
        // The picture spans 332 to 512 of the master spread.
        EXPECT_TRUE(pages[p].At(rightHand ? 40 : 380, 180).Near(kPhotoA)) << "page " << p + 1;
        EXPECT_TRUE(pages[p].At(rightHand ? 120 : 300, 180).IsWhite()) << "page " << p + 1;
    }
}

// An item that lies only in the left bleed prints in elements exported with
// a bleed: a paper larger than the page by the bleeds shows it.
TEST_F(PagePassVdphostTest, AnItemOnlyInTheBleedShowsWithTheBleed) {
    Set("enablePlenwise=0 bleed=9 paperSelection=18 paperWidth=450 paperHeight=306");
    WriteTemplate({{"L", "", BlackFrame(30, -8, 100, -1, 150) + ", " + BlackFrame(31, 100, 100, 150, 150)}}, 1);
    const ProgramRun run = RunJob({});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<Raster> pages = RenderPages();
    ASSERT_EQ(pages.size(), 2u);
    for (size_t p = 0; p < pages.size(); ++p) {
        // Page coordinates plus the 9-point bleed at the paper's edge.
        EXPECT_TRUE(pages[p].At(9 + 125, 9 + 125).IsDark()) << "page " << p + 1;
        EXPECT_TRUE(pages[p].At(9 - 4, 9 + 125).IsDark()) << "page " << p + 1;
    }
}

// A page wider than 16.16 points can say fails the job with a message that
// names the page size; the saved settings stay readable and as they were.
TEST_F(PagePassVdphostTest, APageTooWideForTheJobFileFailsTheJobAndKeepsTheSettings) {
    Set("bleed=9 paperWidth=612 paperHeight=792");
    WriteTemplate({{"L", "", PhotoFrame(34, 18)}}, 1, 40000);
    const ProgramRun run = RunJob({34});
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("The document's page size, 40000 pts x 288 pts, is too large for a job file"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("No errors"), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(folder_ / "out") && !fs::is_empty(folder_ / "out")) << "no job file";
    // What the driver's next start reads: vespren-settings refuses a file
    // the driver would replace with its defaults.
    const ProgramRun after = Settings("show paperWidth paperHeight bleed");
    EXPECT_EQ(after.exitCode, 0) << after.output;
    EXPECT_NE(after.output.find("\"paperWidth\": 612,"), std::string::npos) << after.output;
    EXPECT_NE(after.output.find("\"paperHeight\": 792,"), std::string::npos) << after.output;
    EXPECT_NE(after.output.find("\"bleed\": 9"), std::string::npos) << after.output;
}

}  // namespace
}  // namespace vesprentest
