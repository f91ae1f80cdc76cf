// Range planning of "Subset" jobs, the job-file count and the percent of an
// empty job: pure arithmetic on the job context, no host needed.
#include <gtest/gtest.h>

#include <vector>

#include "job/driver_job.h"
#include "job/job_batches.h"
#include "job/job_start.h"

namespace {

struct PlanCase {
    const char* name;
    int32_t currentRecord;
    int32_t endRecord;
    int32_t recordsPerPageSet;
    int32_t pageSetsPerJob;
    std::vector<vespren::RecordRange> expected;
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const PlanCase& c, std::ostream* os) { *os << c.name; }

class RangePlanningTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(RangePlanningTest, PlansTheRanges) {
    const PlanCase& c = GetParam();
    vespren::DriverJob job;
    job.currentRecord = c.currentRecord;
    job.endRecord = c.endRecord;
    job.recordsPerPageSet = c.recordsPerPageSet;
    job.pageSetsPerJob = c.pageSetsPerJob;
    vespren::PlanRanges(job);

    ASSERT_EQ(job.plannedRanges.Count(), static_cast<int32_t>(c.expected.size()));
    for (int32_t i = 0; i < job.plannedRanges.Count(); ++i) {
        EXPECT_EQ(job.plannedRanges[i].first, c.expected[static_cast<size_t>(i)].first) << i;
        EXPECT_EQ(job.plannedRanges[i].end, c.expected[static_cast<size_t>(i)].end) << i;
    }
    // The range step takes the first planned range next.
    EXPECT_EQ(job.currentRecord, 0);
    EXPECT_EQ(job.endRecord, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RangePlanningTest,
    ::testing::Values(
        PlanCase{"TwoPerSetFivePerJob", 1, 13, 2, 5, {{1, 6}, {11, 16}, {21, 23}}},
        PlanCase{"OnePerSetExactFit", 0, 6, 1, 3, {{0, 3}, {3, 6}}},
        PlanCase{"GrowsPastFourInPlace", 0, 7, 1, 1, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}}},
        PlanCase{"EmptyRange", 5, 5, 2, 5, {}},
        PlanCase{"ReversedRange", 9, 5, 2, 5, {}},
        // No page sets per job would plan ranges of no length for ever.
        PlanCase{"ZeroPageSetsPerJob", 1, 13, 2, 0, {}},
        PlanCase{"NegativePageSetsPerJob", 1, 13, 2, -3, {}},
        PlanCase{"ZeroRecordsPerPageSet", 1, 13, 0, 5, {}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

TEST(PlannedRangesTest, CapacityGrowsByHalf) {
    vespren::PlannedRanges ranges;
    std::vector<int32_t> capacities;
    for (int32_t i = 0; i < 14; ++i) {
        ASSERT_TRUE(ranges.Append({i, i + 1}));
        if (capacities.empty() || capacities.back() != ranges.Capacity()) capacities.push_back(ranges.Capacity());
    }
    EXPECT_EQ(capacities, (std::vector<int32_t>{4, 6, 9, 13, 19}));
    for (int32_t i = 0; i < 14; ++i) EXPECT_EQ(ranges[i].first, i);
}

TEST(JobFileCountTest, NeverDividesByZero) {
    struct Case {
        int32_t total, perJob, expected;
    };
    for (const Case& c : {Case{5, 2, 3}, Case{4, 2, 2}, Case{1, 5, 1}, Case{0, 0, 0}, Case{7, 0, 1}, Case{0, 3, 0},
                          Case{7, -1, 1}})
        EXPECT_EQ(vespren::JobFileCount(c.total, c.perJob), c.expected) << c.total << "/" << c.perJob;
}

TEST(PercentCompleteTest, EmptyJobIsComplete) {
    struct Case {
        int32_t merged, inJob, expected;
    };
    for (const Case& c : {Case{0, 0, 100}, Case{0, 3, 0}, Case{1, 3, 33}, Case{3, 3, 100},
                          Case{30'000'000, 40'000'000, 75}})
        EXPECT_EQ(vespren::PercentComplete(c.merged, c.inJob), c.expected) << c.merged << "/" << c.inJob;
}

}  // namespace
