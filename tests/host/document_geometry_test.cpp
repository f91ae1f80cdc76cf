// Rectangles, matrices and the stacking order of items.
#include <gtest/gtest.h>

#include "document_test_support.h"
#include "host/arranger.h"
#include "host/pm_matrix.h"
#include "host/pm_rect.h"

namespace {

using host::PMRect;
using host::UID;

// SetWidth and SetHeight keep the centre fixed, so growing 612 by 18 spreads the change evenly:
// the centre 306 plus or minus 315 gives -9 and 621, and the same on the height gives -9 and 801.
TEST(PMRectTest, GrowingWidthAndHeightByTheBleedsWidensEverySide) {
    // A page of 612 x 792 grown by 9-point bleeds on all four sides.
    PMRect page(0, 0, 612, 792);
    page.SetWidth(page.Width() + 9 + 9);
    page.SetHeight(page.Height() + 9 + 9);
    EXPECT_EQ(page, (PMRect{-9, -9, 621, 801}));
    PMRect expanded(0, 0, 612, 792);
    // Expand takes one amount per side, and four 9-point amounts must give the same rectangle as
    // the two centred resizes above.
    expanded.Expand(9, 9, 9, 9);
    EXPECT_EQ(expanded, page);
    // Inset by a negative amount widens a box to a paper 20 points wider.
    PMRect paper(0, 0, 612, 792);
    // (632 - 612) * -0.5 is -10, and a negative horizontal inset moves the left edge to -10 and
    // the right edge to 622 while leaving the top and bottom alone.
    paper.Inset((632 - 612) * -0.5, 0);
    EXPECT_EQ(paper, (PMRect{-10, 0, 622, 792}));
}

// Each row is checked in both orders, so Intersect must be symmetric. Rectangles that only share
// an edge or a corner do not count, a rectangle wholly inside another does, and a default
// rectangle meets nothing.
TEST(PMRectTest, IntersectionNeedsSharedAreaAndEqualityAllowsATinyDifference) {
    struct Row {
        PMRect a, b;
        bool intersects;
    };
    for (const Row& r : {Row{{0, 0, 10, 10}, {5, 5, 15, 15}, true}, Row{{0, 0, 10, 10}, {10, 0, 20, 10}, false},
                         Row{{0, 0, 10, 10}, {10, 10, 20, 20}, false}, Row{{0, 0, 10, 10}, {2, 2, 3, 3}, true},
                         Row{{0, 0, 10, 10}, {}, false}}) {
        EXPECT_EQ(host::Intersect(r.a, r.b), r.intersects);
        EXPECT_EQ(host::Intersect(r.b, r.a), r.intersects);
    }
    // Equality tolerates a difference of 1e-9 but not one of 1e-7, so the tolerance lies between
    // the two.
    EXPECT_EQ((PMRect{0, 0, 1, 1}), (PMRect{0, 0, 1 + 1e-9, 1}));
    EXPECT_FALSE((PMRect{0, 0, 1, 1}) == (PMRect{0, 0, 1 + 1e-7, 1}));
}

// The list is filled in scrambled order, and sorting must put the whole Back layer, including the
// group and its members, before the Front layer.
TEST(ArrangerTest, SortsByLayerThenByPlaceInTheHierarchy) {
    doctest::DocumentHostTest t;
    // Back: 40, group 41 (42, 43); Front: 50, 51.
    std::string text = doctest::SimpleDocument(R"([{"id": 50, "class": "frame", "bounds": [0, 0, 9, 9]},
                                                   {"id": 51, "class": "frame", "bounds": [0, 0, 9, 9]}])");
    // SimpleDocument writes the Back layer's empty list before the Front layer's, so the first
    // match of the 11-character text "items": [] is the Back layer's.
    text.replace(text.find("\"items\": []"), 11,
                 R"("items": [{"id": 40, "class": "frame", "bounds": [0, 0, 9, 9]},
                              {"id": 41, "class": "group", "items": [{"id": 42, "class": "frame", "bounds": [0, 0, 9, 9]},
                                                                      {"id": 43, "class": "frame", "bounds": [0, 0, 9, 9]}]}])");
    const host::UIDRef doc = t.New(text);
    host::IDataBase* db = doc.GetDataBase();
    host::UIDList list(db);
    for (uint32_t uid : {51u, 43u, 50u, 42u, 41u, 40u}) list.Append(UID{uid});
    host::Arranger(&list).SortItemsBackToFront();
    EXPECT_EQ(list.Items(), (std::vector<UID>{UID{40}, UID{41}, UID{42}, UID{43}, UID{50}, UID{51}}));
    // behind(a, b) is true when a sorts in front of b in back-to-front order.
    const auto behind = [&](uint32_t a, uint32_t b) {
        return host::Arranger::IsLessThan(host::UIDRef(db, UID{a}), host::UIDRef(db, UID{b}));
    };
    EXPECT_TRUE(behind(43, 50));
    EXPECT_FALSE(behind(50, 43));
    EXPECT_TRUE(behind(41, 42)) << "a group lies behind its members";
    // The order is strict: an item is never behind itself.
    EXPECT_FALSE(behind(42, 42));
}

}  // namespace
