// The job context's planned ranges: four without allocating, then room that
// grows by half.
#include <gtest/gtest.h>

#include <vector>

#include "job/driver_job.h"

namespace {

// Each append to a full array grows it by half its size, rounded down: the fifth append grows 4 to
// 6, the seventh 6 to 9, the tenth 9 to 13 and the fourteenth 13 to 19.
TEST(PlannedRangesTest, GrowsByHalfAndKeepsItsEntries) {
    vespren::PlannedRanges ranges;
    std::vector<int32_t> capacities;
    for (int32_t i = 0; i < 14; ++i) {
        ASSERT_TRUE(ranges.Append({i * 10, i * 10 + 5}));
        capacities.push_back(ranges.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 4, 4, 4, 6, 6, 9, 9, 9, 13, 13, 13, 13, 19}));
    for (int32_t i = 0; i < 14; ++i) {
        EXPECT_EQ(ranges[i].first, i * 10);
        EXPECT_EQ(ranges[i].end, i * 10 + 5);
    }
    vespren::PlannedRanges moved(std::move(ranges));
    EXPECT_EQ(moved.Count(), 14);
    EXPECT_EQ(moved[13].first, 130);
    // Moving takes every entry, so the source is left with none.
    EXPECT_EQ(ranges.Count(), 0);
    moved.Clear();
    EXPECT_EQ(moved.Count(), 0);
    // Clear drops the grown storage and goes back to the four in-place entries.
    EXPECT_EQ(moved.Capacity(), vespren::PlannedRanges::kInPlace);
}

}  // namespace
