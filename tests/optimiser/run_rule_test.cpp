// The run rule on one page: which static items join the run, which are held
// back for the next pass, and which variable item the frame goes behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run/run_rule.h"

namespace {

using plenwise::PassOutcome;
using plenwise::RunRule;

struct Item {
    host::PMRect bounds;
    bool variable;
};

// Every pass until the page is done: each run and its boundary.
struct PageResult {
    std::vector<std::vector<int32_t>> runs;
    std::vector<int32_t> boundaries;
};

PageResult RunPage(const std::vector<Item>& items) {
    std::vector<host::PMRect> bounds;
    for (const Item& i : items) bounds.push_back(i.bounds);
    RunRule rule(bounds);
    std::vector<int32_t> candidates;
    for (size_t i = 0; i < items.size(); ++i) candidates.push_back(static_cast<int32_t>(i));
    PageResult result;
    PassOutcome outcome;
    for (;;) {
        rule.Pass(candidates, [&](int32_t p) { return items[static_cast<size_t>(p)].variable; },
                  [] { return false; }, outcome);
        if (outcome.run.empty()) break;
        result.runs.push_back(outcome.run);
        result.boundaries.push_back(outcome.boundary);
        if (outcome.deferred.empty()) break;
        candidates = outcome.deferred;
    }
    return result;
}

constexpr host::PMRect kLeft(0, 0, 100, 100);
constexpr host::PMRect kMiddle(50, 0, 150, 100);  // overlaps kLeft and kRight
constexpr host::PMRect kRight(100, 0, 200, 100);  // touches kLeft only along an edge
constexpr host::PMRect kFar(400, 400, 500, 500);

struct RuleCase {
    const char* name;
    std::vector<Item> items;  // back to front
    std::vector<std::vector<int32_t>> runs;
    std::vector<int32_t> boundaries;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class RunRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RunRuleTest, GathersRunsInStackingOrder) {
    const PageResult result = RunPage(GetParam().items);
    EXPECT_EQ(result.runs, GetParam().runs);
    EXPECT_EQ(result.boundaries, GetParam().boundaries);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RunRuleTest,
    ::testing::Values(
        RuleCase{"NoItems", {}, {}, {}},
        RuleCase{"AllVariable", {{kLeft, true}, {kMiddle, true}}, {}, {}},
        RuleCase{"AllStaticMakeOneRun", {{kLeft, false}, {kMiddle, false}, {kFar, false}}, {{0, 1, 2}}, {-1}},
        // S1, V over S1, S2 over V: {S1} behind V, then {S2} alone; V dropped in pass 2.
        RuleCase{"StaticOverVariableGoesToASecondRun",
                 {{kLeft, false}, {kMiddle, true}, {kRight, false}},
                 {{0}, {2}},
                 {1, -1}},
        // S2 overlaps S1 but not V: both in the first run, its frame behind V.
        RuleCase{"StaticClearOfTheVariableJoinsTheRun",
                 {{kLeft, false}, {host::PMRect(80, 0, 180, 100), true}, {host::PMRect(0, 0, 50, 50), false}},
                 {{0, 2}},
                 {1}},
        RuleCase{"VariableBehindEveryStaticNeverBecomesABoundary",
                 {{kMiddle, true}, {kLeft, false}, {kRight, false}},
                 {{1, 2}},
                 {-1}},
        RuleCase{"VariableClearOfTheRunIsLeftAlone", {{kLeft, false}, {kFar, true}, {kRight, false}}, {{0, 2}}, {-1}},
        // After the boundary every variable is held back, and a static item
        // over a held-back one waits for the next pass.
        RuleCase{"StaticOverAHeldBackVariableWaits",
                 {{kLeft, false}, {kMiddle, true}, {kFar, true}, {kFar, false}},
                 {{0}, {3}},
                 {1, -1}},
        RuleCase{"EdgeContactIsNoOverlap", {{kLeft, false}, {kRight, true}, {kLeft, false}}, {{0, 2}}, {-1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunRuleAbortTest, AnAbortSeenBeforeACandidateDropsTheOpenRun) {
    const std::vector<host::PMRect> bounds{kLeft, kFar};
    RunRule rule(bounds);
    const std::vector<int32_t> candidates{0, 1};
    int asked = 0;
    PassOutcome outcome;
    rule.Pass(candidates, [](int32_t) { return false; }, [&] { return ++asked == 2; }, outcome);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_EQ(outcome.run, std::vector<int32_t>{0});
}

}  // namespace
