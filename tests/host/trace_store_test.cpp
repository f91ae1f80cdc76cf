// The trace as readers see it: the latest records in order, whole texts of
// any length, and the same records whether read once or as they come.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host_runtime.h"

namespace {

TEST(TraceStoreTest, LongTextsComeBackWhole) {
    std::vector<host::TraceRecord> seen;
    host::HostOptions options;
    options.virtualClock = true;
    options.onTrace = [&](const host::TraceRecord& r) { seen.push_back(r); };
    host::Host host(options);
    const std::string longText(1000, 'x');
    host.AddTrace("route", "short");
    host.AddTrace("a category longer than a short string", longText);
    host.AddTrace("route", "");
    const auto& trace = host.Trace();
    ASSERT_GE(trace.size(), 3u);
    const size_t n = trace.size();
    EXPECT_EQ(trace[n - 3].text, "short");
    EXPECT_EQ(trace[n - 2].category, "a category longer than a short string");
    EXPECT_EQ(trace[n - 2].text, longText);
    EXPECT_EQ(trace[n - 1].text, "");
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[seen.size() - 2].text, longText);
}

// Short categories and texts of every length up to past a word pair, and
// records on either side of what a slot holds itself, come back whole, each
// byte in its place.
TEST(TraceStoreTest, ShortPartsOfEveryLengthComeBackExactly) {
    host::HostOptions options;
    options.virtualClock = true;
    host::Host host(options);
    std::vector<host::TraceRecord> added;
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string bytes = alphabet + alphabet + alphabet;
    for (size_t categoryLength = 0; categoryLength <= 20; ++categoryLength) {
        for (size_t textLength = 0; textLength <= 90; ++textLength) {
            added.push_back({bytes.substr(categoryLength, categoryLength), bytes.substr(textLength, textLength)});
            host.AddTrace(added.back().category, added.back().text);
        }
    }
    const auto& trace = host.Trace();
    ASSERT_GE(trace.size(), added.size());
    const size_t first = trace.size() - added.size();
    for (size_t i = 0; i < added.size(); ++i) {
        ASSERT_EQ(trace[first + i].category, added[i].category) << i;
        ASSERT_EQ(trace[first + i].text, added[i].text) << i;
    }
}

// Reading between additions and reading once at the end give the same list,
// also after the oldest records have gone.
TEST(TraceStoreTest, ReadingAsRecordsComeMatchesReadingOnce) {
    host::HostOptions options;
    options.virtualClock = true;
    host::Host often(options);
    host::Host once(options);
    for (int32_t i = 0; i < 45'000; ++i) {
        const std::string text = (i % 7 == 0 ? std::string(200, 'y') : std::string()) + std::to_string(i);
        often.AddTrace("route", text);
        once.AddTrace("route", text);
        if (i % 9'999 == 0) (void)often.Trace();
    }
    const auto& a = often.Trace();
    const auto& b = once.Trace();
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GE(a.size(), 10'000u);
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].text, b[i].text) << i;
        ASSERT_EQ(a[i].category, b[i].category) << i;
    }
    EXPECT_EQ(a.back().text, "44999");
    // In order, with no gaps.
    const std::string firstText = a.front().text;
    const int32_t first = std::stoi(firstText.substr(firstText.find_first_not_of('y')));
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string& t = a[i].text;
        ASSERT_EQ(std::stoi(t.substr(t.find_first_not_of('y'))), first + static_cast<int32_t>(i));
    }
}

}  // namespace
