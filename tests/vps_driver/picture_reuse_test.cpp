// When a picture element made for one placement serves another, and the
// page geometry the rules compare.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/path_block.h"
#include "page_pass/page_items.h"
#include "page_pass/picture_reuse.h"
#include "page_pass_fixture.h"

namespace vesprentest {
namespace {

constexpr int32_t kFixedOne = 65536;

struct ReuseCase {
    const char* name;
    std::string second;  // the second placement of pic.eps, after one at (100, 10, 150, 60)
    bool relaxed;
    bool reused;
    int32_t offsetX;
};

void PrintTo(const ReuseCase& c, std::ostream* out) { *out << c.name; }

class PictureReuseTest : public PagePassTest, public ::testing::WithParamInterface<ReuseCase> {};

TEST_P(PictureReuseTest, ASecondPlacementReusesOnlyWhatShowsTheSame) {
    const ReuseCase& c = GetParam();
    WriteEps("pic.eps");
    vespren::Settings().vps.reuseMovedPictures = c.relaxed ? 1 : 0;
    OpenDocument(PlacedItem(40, 100, 10, 150, 60, "pic.eps") + ", " + c.second);
    ASSERT_TRUE(RunPass());
    ASSERT_EQ(vespren::Elements().Count(), 2);
    const vespren::ElementEntry& first = vespren::Elements().entries[0];
    const vespren::ElementEntry& second = vespren::Elements().entries[1];
    if (c.reused) {
        EXPECT_EQ(second.pictureIndex, first.pictureIndex);
        EXPECT_STREQ(second.elementPath, first.elementPath);
        EXPECT_EQ(second.offsetX, c.offsetX);
        EXPECT_EQ(second.offsetY, 0);
        EXPECT_EQ(vespren::Pictures().Count(), 1);
        EXPECT_EQ(vespren::Pictures().entries[0].useCount, 2);
    } else {
        EXPECT_STRNE(second.elementPath, first.elementPath);
        EXPECT_EQ(vespren::Pictures().Count(), 2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureReuseTest,
    ::testing::Values(
        ReuseCase{"SameSpot", PlacedItem(50, 100, 10, 150, 60, "pic.eps"), false, true, 0},
        ReuseCase{"MovedRelaxed", PlacedItem(50, 110, 10, 160, 60, "pic.eps"), true, true, 10 * kFixedOne},
        ReuseCase{"MovedStrict", PlacedItem(50, 110, 10, 160, 60, "pic.eps"), false, false, 0},
        ReuseCase{"ContentShifted", PlacedItem(50, 110, 10, 160, 60, "pic.eps", "[115, 10, 165, 60]"), true, false, 0},
        ReuseCase{"Rotated", PlacedItem(50, 0, 0, 50, 50, "pic.eps", "", "[-1, 0, 0, -1, 160, 60]"), true, false, 0},
        ReuseCase{"OtherFile", PlacedItem(50, 110, 10, 160, 60, "other.eps"), true, false, 0}),
    [](const ::testing::TestParamInfo<ReuseCase>& info) { return std::string(info.param.name); });

struct PageReuseCase {
    const char* name;
    std::string masterItems;  // on the master page behind both pages
    std::string items;        // on the spread of two pages
    bool relaxed;
    int32_t pictures;            // picture elements made
    std::vector<int32_t> order;  // of the pages in the pass
};
void PrintTo(const PageReuseCase& c, std::ostream* os) { *os << c.name; }

class PageRelativeReuseTest : public PagePassTest, public ::testing::WithParamInterface<PageReuseCase> {};

// Each placement shows pic.eps 100 points from its own page's left edge: an
// element file's origin is its page, so whatever is reused is placed
// unshifted, and the relaxed rule reuses across pages and masters.
TEST_P(PageRelativeReuseTest, PlacementsAtOnePlaceOfTheirPagesAreNotShifted) {
    const PageReuseCase& c = GetParam();
    WriteEps("pic.eps");
    vespren::Settings().vps.reuseMovedPictures = c.relaxed ? 1 : 0;
    OpenLayers({{"L", "", c.items}}, 2, c.masterItems);
    vespren::Job().templatePageCount = 2;
    ASSERT_TRUE(RunPass(c.order));
    ASSERT_GE(vespren::Elements().Count(), 2);
    for (const vespren::ElementEntry& e : vespren::Elements().entries) {
        EXPECT_EQ(e.offsetX, 0);
        EXPECT_EQ(e.offsetY, 0);
    }
    EXPECT_EQ(vespren::Pictures().Count(), c.pictures);
}

const std::string kLeftPagePicture = PlacedItem(40, 100, 10, 150, 60, "pic.eps");
const std::string kRightPagePicture = PlacedItem(50, 532, 10, 582, 60, "pic.eps");

INSTANTIATE_TEST_SUITE_P(
    Cases, PageRelativeReuseTest,
    ::testing::Values(
        PageReuseCase{"FacingPagesRelaxed", "", kLeftPagePicture + ", " + kRightPagePicture, true, 1, {0, 1}},
        PageReuseCase{"RightPageFirstRelaxed", "", kLeftPagePicture + ", " + kRightPagePicture, true, 1, {1, 0}},
        PageReuseCase{"FacingPagesStrict", "", kLeftPagePicture + ", " + kRightPagePicture, false, 2, {0, 1}},
        PageReuseCase{"MasterThenPageRelaxed", kLeftPagePicture, kRightPagePicture, true, 1, {0, 1}}),
    [](const ::testing::TestParamInfo<PageReuseCase>& info) { return std::string(info.param.name); });

struct RunFileCase {
    const char* name;
    bool relaxed;
    std::vector<int32_t> order;  // of the pages in the pass
};
void PrintTo(const RunFileCase& c, std::ostream* os) { *os << c.name; }

class RunFileTest : public PagePassTest, public ::testing::WithParamInterface<RunFileCase> {
protected:
    // The optimiser answers for every item as a frame of run.eps; the
    // reuse rule and the bleeds (points, every side) as given.
    void AnswerEveryItemAsRunFrame(bool relaxed, int32_t bleed) {
        const std::string runPath = folder_ / "run.eps";
        std::ofstream(runPath) << "%!PS run file\n";
        FakeOptimiserModule::Answer() = [runPath](ParameterBlock& block) {
            if (block.opcode != 574) return false;
            if (auto** path = static_cast<char**>(PeerArgument(block, 592))) SetPath(path, runPath.c_str());
            PeerResult(block, 0);
            return true;
        };
        vespren::Settings().vps.reuseMovedPictures = relaxed ? 1 : 0;
        JobExportOptions().bleedTop = JobExportOptions().bleedLeft = JobExportOptions().bleedBottom =
            JobExportOptions().bleedRight = bleed * kFixedOne;
    }
};

class RunFileOnTheNextPageTest : public RunFileTest {};

// The optimiser's frame for the left page covers that page and its bleeds,
// and so reaches into the right page's bleed: there its run file, which
// shows the left page, is placed a page width to the left, whichever page
// makes the element and whichever rule reuses it.
TEST_P(RunFileOnTheNextPageTest, ARunFileIsPlacedWhereItsPageLies) {
    const RunFileCase& c = GetParam();
    AnswerEveryItemAsRunFrame(c.relaxed, 9);
    OpenLayers({{"L", "", FrameItem(30, -9, -9, 441, 297)}}, 2);
    vespren::Job().templatePageCount = 2;
    ASSERT_TRUE(RunPass(c.order));
    ASSERT_EQ(vespren::Elements().Count(), 2);
    for (const vespren::ElementEntry& e : vespren::Elements().entries) {
        const int32_t page = vespren::Pages().entries[static_cast<size_t>(e.pageEntryIndex)].pageNumber;
        EXPECT_EQ(e.offsetX, page == 0 ? 0 : -432 * kFixedOne) << "page " << page;
        EXPECT_EQ(e.offsetY, 0) << "page " << page;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RunFileOnTheNextPageTest,
                         ::testing::Values(RunFileCase{"Strict", false, {0, 1}},
                                           RunFileCase{"RelaxedFromTheLeftPage", true, {0, 1}},
                                           RunFileCase{"RelaxedFromTheRightPage", true, {1, 0}}),
                         [](const ::testing::TestParamInfo<RunFileCase>& info) { return std::string(info.param.name); });

class RunFileBesideAPageOfOtherSizeTest : public RunFileTest {};

// A spread of a page 126 points wide and one 162 wide: the wider page's run
// frame reaches over the fold by the bleed into the narrower page. Each
// page's elements are clipped to that page's box, so the run file copied
// for one page cannot serve the other: the wider page would show it cut to
// the narrower width.
TEST_P(RunFileBesideAPageOfOtherSizeTest, EachPageSizeGetsItsOwnElement) {
    const RunFileCase& c = GetParam();
    AnswerEveryItemAsRunFrame(c.relaxed, 6);
    std::string document = LayeredDocument({{"L", "", FrameItem(30, 120, -6, 294, 294)}}, 2, "", 126);
    const std::string narrowSecondPage = BoundsText(126, 0, 252, 288);
    const size_t at = document.find(narrowSecondPage);
    ASSERT_NE(at, std::string::npos);
    document.replace(at, narrowSecondPage.size(), BoundsText(126, 0, 288, 288));
    std::ofstream(folder_ / "doc.json", std::ios::binary) << document;
    document_ = Host().OpenDocument(folder_ / "doc.json");
    ASSERT_FALSE(document_.IsNil());
    vespren::Job().documentRef = {document_.GetDataBase(), document_.GetUID().Get(), 0};
    vespren::Job().templatePageCount = 2;
    ASSERT_TRUE(RunPass(c.order));
    ASSERT_EQ(vespren::Elements().Count(), 2);
    const vespren::ElementEntry& first = vespren::Elements().entries[0];
    const vespren::ElementEntry& second = vespren::Elements().entries[1];
    EXPECT_NE(first.pictureIndex, second.pictureIndex);
    EXPECT_STRNE(first.elementPath, second.elementPath);
    EXPECT_EQ(vespren::Pictures().Count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunFileBesideAPageOfOtherSizeTest,
                         ::testing::Values(RunFileCase{"Strict", false, {0, 1}},
                                           RunFileCase{"RelaxedFromTheNarrowPage", true, {0, 1}},
                                           RunFileCase{"RelaxedFromTheWidePage", true, {1, 0}}),
                         [](const ::testing::TestParamInfo<RunFileCase>& info) { return std::string(info.param.name); });

// Every candidate asks the peers the same questions in the same order, the
// first of the job too: hooks that count requests by opcode see no jump when
// the first picture element is made.
TEST_F(PagePassTest, TheFirstPictureOfAJobIsAskedForAsEveryLaterOneIs) {
    WriteEps("a.eps");
    WriteEps("b.eps");
    std::vector<int32_t> opcodes;
    FakeMergeModule::Answer() = [&](ParameterBlock& block) {
        if (block.opcode == 574 || block.opcode == 575 || block.opcode == 587) opcodes.push_back(block.opcode);
        return DefaultMergeAnswer(block);
    };
    FakeOptimiserModule::Answer() = [&](ParameterBlock& block) {
        if (block.opcode == 574) opcodes.push_back(block.opcode);
        return false;
    };
    OpenDocument(PlacedItem(40, 10, 10, 60, 60, "a.eps") + ", " + PlacedItem(50, 100, 10, 150, 60, "b.eps"));
    ASSERT_TRUE(RunPass());
    ASSERT_EQ(vespren::Pictures().Count(), 2);
    ASSERT_EQ(opcodes.size() % 2, 0u);
    const std::vector<int32_t> first(opcodes.begin(), opcodes.begin() + static_cast<std::ptrdiff_t>(opcodes.size() / 2));
    const std::vector<int32_t> second(opcodes.begin() + static_cast<std::ptrdiff_t>(opcodes.size() / 2), opcodes.end());
    EXPECT_EQ(first, second);
    // The candidate test, the run's overlap, the reuse look-up, the source
    // of the export and the new entry's source and content.
    EXPECT_EQ(first, (std::vector<int32_t>{574, 575, 574, 574, 587, 575, 574, 587, 575, 574, 587, 575, 574, 575}));
}

// One placement cut by the bleed edge at the page's left, one not.
TEST_F(PagePassTest, AnElementCutAtTheBleedServesOnlyPlacementsCutAsMuch) {
    WriteEps("pic.eps");
    JobExportOptions().bleedLeft = 9 * kFixedOne;
    OpenDocument(PlacedItem(40, -20, 10, 30, 60, "pic.eps") + ", " + PlacedItem(50, 100, 100, 150, 150, "pic.eps"));
    ASSERT_TRUE(RunPass());
    EXPECT_EQ(vespren::Pictures().Count(), 2) << "the uncut placement must show the picture whole";
}

TEST_F(PagePassTest, AnUncutElementServesAPlacementCutAtTheBleed) {
    WriteEps("pic.eps");
    JobExportOptions().bleedLeft = 9 * kFixedOne;
    OpenDocument(PlacedItem(40, 100, 100, 150, 150, "pic.eps") + ", " + PlacedItem(50, -20, 10, 30, 60, "pic.eps"));
    ASSERT_TRUE(RunPass());
    EXPECT_EQ(vespren::Pictures().Count(), 1);
    EXPECT_EQ(vespren::Elements().entries[1].offsetX, -120 * kFixedOne);
    EXPECT_EQ(vespren::Elements().entries[1].offsetY, -90 * kFixedOne);
}

TEST_F(PagePassTest, UnequalBleedsWidenEachSideByItsOwnBleed) {
    JobExportOptions().bleedLeft = 2 * kFixedOne;
    JobExportOptions().bleedRight = 20 * kFixedOne;
    OpenDocument(FrameItem(40, -5, 10, 30, 60) + ", " + FrameItem(50, 400, 10, 450, 60));
    const host::PMRect left = vespren::GetBleedOverhang(Item(40));
    EXPECT_DOUBLE_EQ(left.Left(), 3.0);
    EXPECT_DOUBLE_EQ(left.Right(), 0.0);
    const host::PMRect right = vespren::GetBleedOverhang(Item(50));
    EXPECT_EQ(right, host::PMRect()) << "18 points past the page lie within its 20-point bleed";
}

TEST_F(PagePassTest, TheOverhangsAreMeasuredPerSide) {
    vespren::Job().paperWidth = (432 + 20) * kFixedOne;
    vespren::Job().paperHeight = 288 * kFixedOne;
    OpenDocument(FrameItem(40, -15, -3, 30, 60) + ", " + FrameItem(50, 100, 10, 150, 60));
    EXPECT_EQ(vespren::GetBleedOverhang(Item(40)), host::PMRect(15, 3, 0, 0));
    EXPECT_EQ(vespren::GetPaperOverhang(Item(40)), host::PMRect(5, 3, 0, 0)) << "the paper reaches 10 beyond the page";
    EXPECT_EQ(vespren::GetBleedOverhang(Item(50)), host::PMRect());
}

TEST_F(PagePassTest, ALookupOfNoPictureFindsNothing) {
    EXPECT_FALSE(vespren::GetPictureEntry(-1, nullptr, nullptr));
    EXPECT_FALSE(vespren::GetPictureEntry(0, nullptr, nullptr));
}

}  // namespace
}  // namespace vesprentest
