// The rectangle list the replacement-tag read fills: inline first, then a
// heap array that grows 8, 12, 18, 27.
#include <gtest/gtest.h>

#include <vector>

#include "common/rect_list.h"

namespace {

// The list starts on its single inline element. After that, each heap capacity is 1.5 times the
// one before, starting from 8: 8 × 1.5 = 12, 12 × 1.5 = 18, 18 × 1.5 = 27. Twenty appends
// therefore reach 27. Freeing points the list back at the inline element and sets the count to
// zero.
TEST(RectListTest, GrowsFromTheInlineElementThroughEightTwelveEighteenTwentySeven) {
    RectList list;
    InitRectList(list);
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(AppendRect(list, host::PMRect(i, i, i + 1, i + 1)));
        if (capacities.empty() || capacities.back() != list.capacity) capacities.push_back(list.capacity);
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 8, 12, 18, 27}));
    EXPECT_EQ(list.count, 20u);
    for (uint32_t i = 0; i < list.count; ++i) EXPECT_EQ(list.elements[i], host::PMRect(i, i, i + 1, i + 1)) << i;
    FreeRectList(list);
    EXPECT_EQ(list.elements, &list.inlineElement);
    EXPECT_EQ(list.count, 0u);
}

TEST(RectListTest, TheSenderMayFreeTheHeapArrayWithThePlainDelete) {
    RectList list;
    InitRectList(list);
    // Nine appends pass the inline element and then 8, which leaves the capacity at 12.
    for (int i = 0; i < 9; ++i) AppendRect(list, host::PMRect(0, 0, 1, 1));
    EXPECT_EQ(list.capacity, 12u);
    ::operator delete(list.elements);  // what the driver does
}

}  // namespace
