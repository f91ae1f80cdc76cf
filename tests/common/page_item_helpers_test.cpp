// The page-item helpers over the host's documents.
#include <gtest/gtest.h>

#include <array>

#include "common/page_item_helpers.h"
#include "document_fixture.h"
#include "host/document.h"
#include "host/host_ids.h"

namespace {

using host::UID;
using host::UIDList;
using host::UIDRef;

// Builds a UID vector to compare against UIDList::Items().
std::vector<UID> Uids(std::initializer_list<uint32_t> values) {
    std::vector<UID> out;
    for (uint32_t v : values) out.push_back(UID{v});
    return out;
}

class PageItemHelpersTest : public ::testing::Test {
protected:
    // Group 40 [frame 41, group 42 [frame 43, text 44, group 45 [frame 46,
    // note 47]], frame 48]; group 50 [note 51, guide 52]; frame 60 holding
    // placed content 61; group 70 moved by (100, 50) holding frame 71.
    static constexpr const char* kItems = R"([
        {"id": 40, "class": "group", "items": [
            {"id": 41, "class": "frame", "bounds": [0, 0, 10, 10]},
            {"id": 42, "class": "group", "items": [
                {"id": 43, "class": "frame", "bounds": [0, 0, 10, 10]},
                {"id": 44, "class": "text", "bounds": [0, 0, 10, 10], "column": 49},
                {"id": 45, "class": "group", "items": [
                    {"id": 46, "class": "frame", "bounds": [0, 0, 10, 10]},
                    {"id": 47, "class": "note", "bounds": [0, 0, 10, 10]}]}]},
            {"id": 48, "class": "frame", "bounds": [0, 0, 10, 10]}]},
        {"id": 50, "class": "group", "items": [
            {"id": 51, "class": "note", "bounds": [0, 0, 10, 10]},
            {"id": 52, "class": "guide", "bounds": [0, 0, 10, 10]}]},
        {"id": 60, "class": "frame", "bounds": [0, 0, 10, 10],
         "content": {"id": 61, "class": "placed", "bounds": [0, 0, 10, 10]}},
        {"id": 70, "class": "group", "matrix": [1, 0, 0, 1, 100, 50], "items": [
            {"id": 71, "class": "frame", "bounds": [-3, 0, 10, 20]}]}])";

    PageItemHelpersTest() : doc_(plugIn_.Host().NewDocument(doctest::DocumentWith(kItems, 3))) {}
    UIDRef Ref(uint32_t uid) const { return UIDRef(doc_.GetDataBase(), UID{uid}); }

    // plugIn_ is declared before doc_, so it is built first; doc_'s initializer calls
    // plugIn_.Host().
    doctest::DocumentClassesPlugIn plugIn_;
    UIDRef doc_;
};

TEST_F(PageItemHelpersTest, GroupLeavesOfNestedGroupsComeDepthFirstWithoutTheGroups) {
    UIDList leaves(doc_.GetDataBase());
    CollectGroupLeaves(Ref(40), leaves);
    // Notes 47 and 51 and guide 52 never appear: by default only frames and text frames are kept.
    EXPECT_EQ(leaves.Items(), Uids({41, 43, 44, 46, 48})) << "frames and text frames";
    UIDList frames(doc_.GetDataBase());
    static constexpr std::array kFramesOnly{host::kFrameItemBoss};
    // With a class list holding only the frame boss, text frame 44 drops out as well.
    CollectGroupLeavesOf(Ref(40), frames, kFramesOnly);
    EXPECT_EQ(frames.Items(), Uids({41, 43, 46, 48})) << "frames only";
    UIDList none(doc_.GetDataBase());
    CollectGroupLeaves(Ref(50), none);
    EXPECT_TRUE(none.IsEmpty()) << "a group of other classes adds nothing";
}

TEST_F(PageItemHelpersTest, ItemTreeOfAGroupListsTheMembersBeforeTheGroup) {
    UIDList tree(doc_.GetDataBase());
    CollectItemTree(Ref(70), tree);
    // A group's tree lists its member 71 before group 70, while a frame's tree lists frame 60
    // before its content 61.
    EXPECT_EQ(tree.Items(), Uids({71, 70}));
    tree.Clear();
    CollectItemTree(Ref(60), tree);
    EXPECT_EQ(tree.Items(), Uids({60, 61}));
    UIDList descendants(doc_.GetDataBase());
    CollectDescendants(Ref(60), descendants);
    // The expected list holds 60 and 61 twice each.
    EXPECT_EQ(descendants.Items(), Uids({60, 61, 60, 61}));
}

// A layer's descendants each come once before their trees, and never again
// where the list held them already: with a few items as with many, as a
// large page's layer has.
class LayerDescendantsTest : public ::testing::TestWithParam<int> {};

TEST_P(LayerDescendantsTest, ListedOnceAfterWhatTheListHeld) {
    const int count = GetParam();
    std::string items = "[";
    for (int i = 0; i < count; ++i)
        items += std::string(i ? ", " : "") + R"({"id": )" + std::to_string(100 + i) +
                 R"(, "class": "frame", "bounds": [0, 0, 10, 10]})";
    doctest::DocumentClassesPlugIn plugIn;
    const UIDRef doc = plugIn.Host().NewDocument(doctest::DocumentWith(items + "]"));
    UIDList list(doc.GetDataBase());
    // UID 30 is passed as the layer. The list already holds 999, which is not on the layer, and
    // 101, which is.
    list.Append(UID{999});  // no item of the layer
    list.Append(UID{101});
    CollectDescendants(UIDRef(doc.GetDataBase(), UID{30}), list);
    std::vector<UID> expected{UID{999}, UID{101}};
    // For 3 items this gives 999, 101, 100, 102, then 100, 101, 102: item 101 is held already and
    // is skipped in the first pass, while every item's tree follows, and a frame's tree is only
    // itself.
    for (int i = 0; i < count; ++i)
        if (i != 1) expected.push_back(UID{static_cast<uint32_t>(100 + i)});
    for (int i = 0; i < count; ++i) expected.push_back(UID{static_cast<uint32_t>(100 + i)});
    EXPECT_EQ(list.Items(), expected);
}

INSTANTIATE_TEST_SUITE_P(Items, LayerDescendantsTest, ::testing::Values(3, 200),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "Items"; });

TEST_F(PageItemHelpersTest, DescendantsOfSeveralItemsComeOnceEachWhereFirstMet) {
    UIDList items(doc_.GetDataBase());
    for (uint32_t uid : {41u, 60u, 71u, 60u, 48u}) items.Append(UID{uid});
    UIDList list(doc_.GetDataBase());
    list.Append(UID{71});  // held already: not listed again
    // 41 and 48 lie outside the range and never appear. 60 comes once though it is given twice,
    // and 71 is not added because the list held it.
    CollectDescendantsOnce(items, 1, 3, list);
    EXPECT_EQ(list.Items(), Uids({71, 60, 61})) << "items 1 to 3 only";

    // A long list is checked through a set from the first item it meets on.
    UIDList longList(doc_.GetDataBase());
    std::vector<UID> expected;
    for (uint32_t uid = 1000; uid < 1040; ++uid) expected.push_back(UID{uid});
    expected.push_back(UID{71});
    for (UID uid : expected) longList.Append(uid);
    expected.push_back(UID{60});
    expected.push_back(UID{61});
    CollectDescendantsOnce(items, 1, 3, longList);
    EXPECT_EQ(longList.Items(), expected);
}

TEST_F(PageItemHelpersTest, AppendingToAnEmptyListBindsItsDatabase) {
    UIDList list;
    EXPECT_TRUE(AppendRefToList(list, Ref(41)));
    EXPECT_EQ(list.GetDataBase(), doc_.GetDataBase());
    EXPECT_EQ(list.Items(), Uids({41}));
    // A repeated ref is appended again, not merged.
    AppendRefToList(list, Ref(41));
    EXPECT_EQ(list.Length(), 2);
    EXPECT_EQ(GetListRef(list, 1), Ref(41));
}

TEST_F(PageItemHelpersTest, BoundsInSpreadFollowTheGroupsMatrixAndNeedALayer) {
    // Frame 71's bounds [-3, 0, 10, 20] move with group 70's translation of (100, 50) to {97, 50,
    // 110, 70}, and the group's bounds equal those of its only member.
    EXPECT_EQ(GetItemBoundsInSpread(Ref(71)), (host::PMRect{97, 50, 110, 70}));
    EXPECT_EQ(GetItemBoundsInSpread(Ref(70)), (host::PMRect{97, 50, 110, 70}));
    EXPECT_TRUE(GetItemBoundsInSpread(Ref(21)).IsEmpty()) << "a page lies on no layer";
    EXPECT_TRUE(GetItemBoundsInSpread(Ref(999)).IsEmpty()) << "no such item";
}

// A border is centred on the path and drawn in the item's own space: what
// the item paints reaches half the border's weight past the path there,
// scaled with the item. A border of "None" paints nothing.
TEST(PaintedBoundsTest, ReachHalfTheBorderPastThePathInTheItemsOwnSpace) {
    doctest::DocumentClassesPlugIn plugIn;
    std::string document = doctest::DocumentWith(R"([
        {"id": 80, "class": "frame", "bounds": [10, 20, 30, 40], "stroke": "Black", "strokeWeight": 4},
        {"id": 81, "class": "frame", "bounds": [0, 0, 10, 10], "matrix": [2, 0, 0, 2, 100, 100],
         "stroke": "Black", "strokeWeight": 4},
        {"id": 82, "class": "frame", "bounds": [10, 20, 30, 40], "stroke": "None", "strokeWeight": 4},
        {"id": 83, "class": "frame", "bounds": [10, 20, 30, 40], "stroke": "Black"}])");
    // The swatch names are put before "layers" so the stroke names resolve; 8 is the length of
    // "layers" with its quotes.
    document.replace(document.find("\"layers\""), 8, "\"swatches\": [\"None\", \"Black\"], \"layers\"");
    const UIDRef doc = plugIn.Host().NewDocument(document);
    const auto painted = [&](uint32_t uid) { return GetItemPaintedBoundsInSpread(UIDRef(doc.GetDataBase(), UID{uid})); };
    // Half of weight 4 is 2: {10-2, 20-2, 30+2, 40+2} = {8, 18, 32, 42}.
    EXPECT_EQ(painted(80), (host::PMRect{8, 18, 32, 42}));
    // In its own space the path 0..10 widens to -2..12, scaled by 2 to -4..24 and moved by 100 to
    // 96..124.
    EXPECT_EQ(painted(81), (host::PMRect{96, 96, 124, 124}));
    EXPECT_EQ(painted(82), (host::PMRect{10, 20, 30, 40}));
    EXPECT_EQ(painted(83), (host::PMRect{10, 20, 30, 40}));
    EXPECT_TRUE(GetItemPaintedBoundsInSpread(UIDRef(doc.GetDataBase(), UID{999})).IsEmpty()) << "no such item";
}

TEST(PageItemHelpersLetterTest, TextFrameWithTwoInlineGraphics) {
    doctest::DocumentClassesPlugIn plugIn;
    const UIDRef doc = plugIn.Host().OpenDocument(doctest::ExamplePath("letter.json"));
    UIDList tree(doc.GetDataBase());
    CollectItemTree(UIDRef(doc.GetDataBase(), UID{70}), tree);
    // The frame, then the first inline object with its frame's tree, the
    // second, the text column; then the column's chain up to the spread and
    // the frame again.
    EXPECT_EQ(tree.Items(), Uids({70, 73, 74, 75, 77, 78, 71, 71, 70, 63, 60, 70}));
}

// page is the input. found is the expected return, and spread and inSpread are the expected
// outputs.
struct Position {
    int32_t page;
    bool found;
    int32_t spread;
    int32_t inSpread;
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const Position& c, std::ostream* os) { *os << "page " << c.page; }

class FindItemPositionTest : public ::testing::TestWithParam<Position> {};

TEST_P(FindItemPositionTest, LocatesAPageAmongTheSpreads) {
    doctest::DocumentClassesPlugIn plugIn;
    // One two-page spread, then a one-page spread.
    const std::string text = R"({"format": "vdphost document", "version": 1, "pageSize": [100, 100],
        "layers": [{"name": "L"}], "spreads": [{"pages": [{}, {}]}, {"pages": [{}]}]})";
    const UIDRef doc = plugIn.Host().NewDocument(text);
    host::InterfacePtr<host::IDocument> document(doc, host::IID_IDOCUMENT);
    // Presetting 77 shows which outputs the call writes.
    int32_t spread = 77, inSpread = 77;
    EXPECT_EQ(FindItemPosition(document.get(), GetParam().page, spread, inSpread), GetParam().found);
    EXPECT_EQ(spread, GetParam().spread);
    EXPECT_EQ(inSpread, GetParam().inSpread);
}

// Pages 0 and 1 fill spread 0, so page 2 is spread 1, page 0. On a miss, spread becomes -1 and
// inSpread keeps 77.
INSTANTIATE_TEST_SUITE_P(Cases, FindItemPositionTest,
                         ::testing::Values(Position{0, true, 0, 0}, Position{1, true, 0, 1}, Position{2, true, 1, 0},
                                           // Past the last page: no spread, and the page output untouched.
                                           Position{3, false, -1, 77}, Position{-1, false, -1, 77}),
                         [](const ::testing::TestParamInfo<Position>& info) {
                             // gtest names allow only letters, digits and underscores, so a
                             // negative page is named PageMinus.
                             const int32_t page = info.param.page;
                             return page < 0 ? "PageMinus" + std::to_string(-page) : "Page" + std::to_string(page);
                         });

TEST(FindItemPositionLetterTest, TheFirstPageOfTheSecondSingleSpreadIsSpreadOnePageZero) {
    doctest::DocumentClassesPlugIn plugIn;
    const UIDRef doc = plugIn.Host().OpenDocument(doctest::ExamplePath("letter.json"));
    host::InterfacePtr<host::IDocument> document(doc, host::IID_IDOCUMENT);
    // The -5 presets would show if either output were left unwritten.
    int32_t spread = -5, inSpread = -5;
    ASSERT_TRUE(FindItemPosition(document.get(), 1, spread, inSpread));
    EXPECT_EQ(spread, 1);
    EXPECT_EQ(inSpread, 0);
}

}  // namespace
