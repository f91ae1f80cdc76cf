// The run rule on one page: which static items join the run, which are held
// back for the next pass, and which variable item the frame goes behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "run/overlap_index.h"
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

// The index refines its grid as a page fills up; whatever the items' layout,
// its answers are those of a plain scan.
TEST(OverlapIndexTest, AnswersAsAScanDoesWhereverTheItemsLie) {
    struct Layout {
        const char* name;
        double left, top, spread, size;  // items in [left, left + spread) squared, `size` wide
    };
    const host::PMRect page(0, 0, 612, 792);
    const std::vector<Layout> layouts = {
        {"over the page", 0, 0, 600, 3},
        {"packed into a corner", 10, 10, 40, 0.5},
        {"partly off the page", 580, 760, 80, 2},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        uint32_t seed = 12345;
        const auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
        };
        const auto randomRect = [&] {
            const double x = layout.left + next() * layout.spread, y = layout.top + next() * layout.spread;
            return host::PMRect(x, y, x + layout.size * next(), y + layout.size * next());
        };
        plenwise::OverlapIndex index;
        index.Reset(page);
        std::vector<host::PMRect> added;
        // Past the first grid's capacity (32 x 32 cells of four) twice over.
        for (int i = 0; i < 20000; ++i) {
            const host::PMRect r = randomRect();
            index.Add(r);
            added.push_back(r);
            if (i % 97 != 0) continue;
            const host::PMRect query = randomRect();
            const bool scanned = std::any_of(added.begin(), added.end(),
                                             [&](const host::PMRect& a) { return host::Intersect(query, a); });
            ASSERT_EQ(index.Overlaps(query), scanned) << "after " << i + 1 << " items";
        }
    }
}

}  // namespace
