// Which items become picture elements and which join runs, and the order of
// the placements that follows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/page_item_helpers.h"
#include "common/pstring.h"
#include "page_pass/element_decisions.h"
#include "page_pass/page_items.h"
#include "page_pass_fixture.h"
#include "raster_support.h"
#include "report/report_lists.h"

namespace vesprentest {
namespace {

// optimise and keepRunsOpen set the two VPS switches, overlappingPictures picks the front item,
// and kinds is the element kinds Kinds() is expected to return in placement order.
struct RunCase {
    const char* name;
    bool optimise;
    bool keepRunsOpen;
    bool overlappingPictures;  // a second picture overlapping the first, not the run
    const char* kinds;
};

void PrintTo(const RunCase& c, std::ostream* out) { *out << c.name; }

class RunOrderTest : public PagePassTest, public ::testing::WithParamInterface<RunCase> {};

// A (text, back), P (picture, clear of A), then either B (text, front,
// over P) or a second picture over P.
TEST_P(RunOrderTest, PlacementsFollowTheRunRules) {
    const RunCase& c = GetParam();
    // The placed items link this file, so it has to exist before the document opens.
    WriteEps("pic.eps");
    vespren::Settings().vps.printOptimization = c.optimise ? 1 : 0;
    vespren::Settings().vps.keepRunsOpen = c.keepRunsOpen ? 1 : 0;
    // Items are given as id, then left, top, right and bottom. The front item at 120..200 overlaps
    // P at 100..150 but stays clear of A at 10..60.
    const std::string front = c.overlappingPictures ? PlacedItem(60, 120, 20, 200, 80, "pic.eps")
                                                    : TextItem(60, 120, 30, 200, 80, "B");
    OpenDocument(TextItem(30, 10, 10, 60, 60, "A") + ", " + PlacedItem(40, 100, 10, 150, 60, "pic.eps") + ", " + front);
    EXPECT_TRUE(RunPass());
    // Kept open, A and B join one run placed after the picture, "P O". If either switch is off,
    // A's run closes before the picture and B starts a second one, "O P O". With two overlapping
    // pictures, both come before the run.
    EXPECT_EQ(Kinds(), c.kinds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunOrderTest,
    ::testing::Values(RunCase{"KeptOpen", true, true, false, "P O"},
                      RunCase{"ClosedByTheSwitch", true, false, false, "O P O"},
                      RunCase{"ClosedWithoutOptimisation", false, true, false, "O P O"},
                      RunCase{"OverlappingPicturesKeepTheRunOpen", true, true, true, "P P O"}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// file is the linked file's name, and candidate says whether the placed item may become an element
// of its own.
struct LinkCase {
    const char* name;
    const char* file;
    bool candidate;
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class ChartNameTest : public PagePassTest, public ::testing::WithParamInterface<LinkCase> {};

// Links whose names begin with chartbot in any letter case are no candidates and render inside
// their run. A shorter name such as chart, or one that differs after chart, stays a candidate.
TEST_P(ChartNameTest, ChartsRenderWithTheirRun) {
    WriteEps(GetParam().file);
    OpenDocument(PlacedItem(40, 100, 10, 150, 60, GetParam().file));
    EXPECT_EQ(vespren::IsElementCandidate(Item(40)), GetParam().candidate);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChartNameTest,
                         ::testing::Values(LinkCase{"MixedCase", "ChartBot_sales.eps", false},
                                           LinkCase{"UpperCase", "CHARTBOT.eps", false},
                                           LinkCase{"Shorter", "chart.eps", true},
                                           LinkCase{"OtherBeginning", "chartbox.eps", true},
                                           LinkCase{"Photo", "photo.eps", true}),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// A text frame never becomes a picture element, while an empty graphic frame does even without a
// linked source.
TEST_F(PagePassTest, TextFramesAndUnlinkedItemsAreNoCandidatesButEmptyGraphicFramesAre) {
    OpenDocument(TextItem(30, 10, 10, 60, 60, "x") + ", " + FrameItem(40, 100, 10, 150, 60));
    EXPECT_FALSE(vespren::IsElementCandidate(Item(30)));
    EXPECT_TRUE(vespren::IsElementCandidate(Item(40))) << "an empty frame is exported alone, without a source";
}

// The second argument goes to a hidden layer, so the single page gets its page entry but no
// element.
TEST_F(PagePassTest, APageWithoutItemsHasItsPageEntryAndNoElement) {
    OpenDocument("", TextItem(30, 10, 10, 60, 60, "hidden"));
    EXPECT_TRUE(RunPass());
    EXPECT_EQ(vespren::Pages().Count(), 1);
    EXPECT_EQ(vespren::Elements().Count(), 0) << "a frame on a hidden layer is not collected";
}

// The group's id 40 never appears in the list: its leaves 41 and 44 take its place between 30 and
// 50, four in all.
TEST_F(PagePassTest, GroupsGiveTheirLeavesInStackingOrder) {
    OpenDocument(FrameItem(30, 10, 10, 60, 60) + ", " +
                 GroupItem(40, TextItem(41, 100, 10, 150, 60, "a") + ", " + FrameItem(44, 200, 10, 250, 60)) + ", " +
                 TextItem(50, 300, 10, 350, 60, "b"));
    host::UIDList items;
    int32_t count = -1;
    ASSERT_TRUE(vespren::CollectPageItems(0, &items, &count));
    ASSERT_EQ(count, 4);
    EXPECT_EQ(items.At(0).Get(), 30u);
    EXPECT_EQ(items.At(1).Get(), 41u);
    EXPECT_EQ(items.At(2).Get(), 44u);
    EXPECT_EQ(items.At(3).Get(), 50u);
}

// One list serves page after page, as in the pass: each page's items
// replace the last page's, and an item on the hidden layer stays out while
// those beside it on the visible one come in.
TEST_F(PagePassTest, EachPageCollectedIntoOneListHoldsOnlyItsOwnVisibleItems) {
    // The third argument makes two pages of 432 points each. Frame 31 at 442..492 lies on the
    // second page, and frame 33 is on the hidden layer.
    OpenDocument(FrameItem(30, 10, 10, 60, 60) + ", " + FrameItem(31, 442, 10, 492, 60) + ", " +
                     FrameItem(32, 100, 10, 150, 60),
                 FrameItem(33, 20, 20, 80, 80), 2);
    host::UIDList items;
    int32_t count = -1;
    ASSERT_TRUE(vespren::CollectPageItems(0, &items, &count));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(items.At(0).Get(), 30u);
    EXPECT_EQ(items.At(1).Get(), 32u);
    // Length 1 after the second call shows that the list was replaced, not appended to.
    ASSERT_TRUE(vespren::CollectPageItems(1, &items, &count));
    ASSERT_EQ(count, 1);
    ASSERT_EQ(items.Length(), 1);
    EXPECT_EQ(items.At(0).Get(), 31u);
}

// The pass measures its candidates from the bounds the page took while
// collecting them: each collected item, a group's leaves included, carries
// its spread bounds, and an item of another page carries none, also when
// the same boxes served that page before.
TEST_F(PagePassTest, CollectedItemsCarryTheirSpreadBoundsAndOnlyThose) {
    OpenDocument(FrameItem(30, 10, 10, 60, 60) + ", " +
                     GroupItem(40, TextItem(41, 100, 10, 150, 60, "a") + ", " + FrameItem(44, 200, 10, 250, 60)) +
                     ", " + FrameItem(31, 442, 10, 492, 60),
                 "", 2);
    host::UIDList items;
    vespren::PageBoxes boxes;
    // Collecting page 1 first leaves frame 31's bounds in the boxes, so the later call must drop
    // them.
    ASSERT_TRUE(vespren::CollectPageItems(1, &items, nullptr, &boxes));
    ASSERT_NE(boxes.CollectedBounds(Item(31)), nullptr);
    ASSERT_TRUE(vespren::CollectPageItems(0, &items, nullptr, &boxes));
    ASSERT_EQ(items.Length(), 3);
    for (int32_t i = 0; i < items.Length(); ++i) {
        const host::PMRect* bounds = boxes.CollectedBounds(items.GetRef(i));
        ASSERT_NE(bounds, nullptr) << "item " << items.At(i).Get();
        // Each stored bound must equal the item's spread bounds at the time of collection.
        EXPECT_EQ(*bounds, GetItemBoundsInSpread(items.GetRef(i))) << "item " << items.At(i).Get();
    }
    EXPECT_EQ(boxes.CollectedBounds(Item(40)), nullptr) << "a group is not collected, its leaves are";
    // Collecting page 0 clears what page 1 left behind in the same boxes.
    EXPECT_EQ(boxes.CollectedBounds(Item(31)), nullptr) << "an item of the page collected before";
}

// collected is whether frame 30 is expected in the chosen page's list.
struct CollectCase {
    const char* name;
    std::vector<PagePassTest::Layer> layers;  // frame 30 is the one in question
    int32_t bleed;                            // points, every side
    int32_t page;                             // of a two-page spread
    bool collected;
};
void PrintTo(const CollectCase& c, std::ostream* os) { *os << c.name; }

class PageCollectionTest : public PagePassTest, public ::testing::WithParamInterface<CollectCase> {};

// A page collects what its export prints: every item on a printing layer
// that reaches into the page widened by the bleeds, and nothing else.
TEST_P(PageCollectionTest, APageCollectsWhatItsExportPrints) {
    const CollectCase& c = GetParam();
    // The bleeds take 16.16 fixed-point values, so points are multiplied by 65536. A bleed of 9
    // becomes 589824.
    JobExportOptions().bleedTop = JobExportOptions().bleedLeft = JobExportOptions().bleedBottom =
        JobExportOptions().bleedRight = c.bleed * 65536;
    OpenLayers(c.layers, 2);
    host::UIDList items;
    ASSERT_TRUE(vespren::CollectPageItems(c.page, &items, nullptr));
    EXPECT_EQ(items.Contains(host::UID{30}), c.collected);
}

// Page 0 spans x 0 to 432. The spread-wide frame passes 9 points beyond both pages, the bleed
// frame at -8..-1 lies wholly left of the page, and the abutting frame starts on the page edge at
// 432.
const std::string kInPage = FrameItem(30, 100, 10, 150, 60);
const std::string kAcrossTheSpread = FrameItem(30, -9, -9, 873, 297);
const std::string kInTheLeftBleed = FrameItem(30, -8, 100, -1, 150);
const std::string kAbuttingPage2 = FrameItem(30, 432, 10, 480, 60);

// A group member on the other page stays out even when its sibling is on page 0. Touching the edge
// at 432 is not reaching into the page, but a 9-point bleed widens page 0 to 441 and takes the
// abutting frame in.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageCollectionTest,
    ::testing::Values(
        CollectCase{"PrintingLayer", {{"L", "", kInPage}}, 0, 0, true},
        CollectCase{"NonPrintingLayer", {{"N", "\"printable\": false", kInPage}}, 0, 0, false},
        CollectCase{"GuideLayer", {{"G", "\"guide\": true", kInPage}}, 0, 0, false},
        CollectCase{"HiddenLayer", {{"H", "\"visible\": false", kInPage}}, 0, 0, false},
        CollectCase{"GroupOnANonPrintingLayer", {{"N", "\"printable\": false", GroupItem(40, kInPage)}}, 0, 0, false},
        CollectCase{"SpreadWideOnTheLeftPage", {{"L", "", kAcrossTheSpread}}, 0, 0, true},
        CollectCase{"SpreadWideOnTheRightPage", {{"L", "", kAcrossTheSpread}}, 0, 1, true},
        CollectCase{"GroupMemberOnTheOtherPage", {{"L", "", GroupItem(40, kAbuttingPage2 + ", " + FrameItem(41, 100, 10, 150, 60))}}, 0, 0, false},
        CollectCase{"OnlyInTheBleed", {{"L", "", kInTheLeftBleed}}, 9, 0, true},
        CollectCase{"OnlyInTheBleedWithoutBleeds", {{"L", "", kInTheLeftBleed}}, 0, 0, false},
        CollectCase{"AbuttingTheNextPage", {{"L", "", kAbuttingPage2}}, 0, 0, false},
        CollectCase{"ReachingIntoTheNextPagesBleed", {{"L", "", kAbuttingPage2}}, 9, 0, true}),
    [](const ::testing::TestParamInfo<CollectCase>& info) { return std::string(info.param.name); });

// order holds the ids expected from CollectPageItems, back to front.
struct StackingCase {
    const char* name;
    std::vector<PagePassTest::Layer> layers;  // back to front
    std::vector<uint32_t> order;              // the page's items, back to front
};
void PrintTo(const StackingCase& c, std::ostream* os) { *os << c.name; }

class StackingOrderTest : public PagePassTest, public ::testing::WithParamInterface<StackingCase> {};

// A page's items come back to front across its printing layers, a group's
// leaves where the group stands, whatever the order the page meets them in.
TEST_P(StackingOrderTest, APageListsItsItemsBackToFront) {
    // A single page; the hidden layer's items have to be left out of the order.
    OpenLayers(GetParam().layers);
    host::UIDList items;
    ASSERT_TRUE(vespren::CollectPageItems(0, &items, nullptr));
    std::vector<uint32_t> order;
    for (int32_t i = 0; i < items.Length(); ++i) order.push_back(items.At(i).Get());
    EXPECT_EQ(order, GetParam().order);
}

// The hidden layer's frame 35 drops out. A group's leaves appear where the group stands on its
// layer, ahead of anything in front of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StackingOrderTest,
    ::testing::Values(
        StackingCase{"LayersBackToFront",
                     {{"B", "", FrameItem(30, 10, 10, 60, 60) + ", " + TextItem(31, 100, 10, 150, 60, "a")},
                      {"H", "\"visible\": false", FrameItem(35, 10, 10, 60, 60)},
                      {"F", "", TextItem(40, 10, 10, 60, 60, "b") + ", " + FrameItem(45, 200, 10, 250, 60)}},
                     {30, 31, 40, 45}},
        StackingCase{"AGroupBehindAFrame",
                     {{"B", "", GroupItem(50, FrameItem(51, 10, 10, 60, 60) + ", " + FrameItem(52, 100, 10, 150, 60)) +
                                    ", " + FrameItem(30, 200, 10, 250, 60)},
                      {"F", "", FrameItem(40, 10, 10, 60, 60)}},
                     {51, 52, 30, 40}},
        StackingCase{"AGroupOnTheLayerBehind",
                     {{"B", "", GroupItem(50, FrameItem(51, 10, 10, 60, 60))},
                      {"F", "", FrameItem(40, 10, 10, 60, 60) + ", " + FrameItem(41, 100, 10, 150, 60)}},
                     {51, 40, 41}}),
    [](const ::testing::TestParamInfo<StackingCase>& info) { return std::string(info.param.name); });

// A group of two text frames becomes one run element, and the run's file has to hold the
// PostScript strings of both texts.
TEST_F(PagePassTest, ARunOfGroupsExportsEachMemberOnce) {
    OpenDocument(GroupItem(40, TextItem(41, 100, 10, 150, 60, "first") + ", " + TextItem(44, 200, 10, 250, 60, "second")));
    EXPECT_TRUE(RunPass());
    ASSERT_EQ(Kinds(), "O");
    // The first and only element entry names the file the run was written to.
    const std::string text = ReadWholeFile(vespren::Elements().entries[0].elementPath);
    EXPECT_NE(text.find("(first)"), std::string::npos);
    EXPECT_NE(text.find("(second)"), std::string::npos);
}

}  // namespace
}  // namespace vesprentest
