// Every plug-in starts and stops inside the shared frame, and leaves nothing
// of the host's referenced behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_host.h"

namespace {

using vdptest::TestHost;

// Every test here loads all six plug-ins, so the checks below see them start and stop together.
const std::vector<std::string> kAllPlugIns = {
    vdptest::kMemoryPlugIn, vdptest::kLauncherPlugIn, vdptest::kVesprenPlugIn,
    vdptest::kPlenwisePlugIn, vdptest::kJolexPlugIn,  vdptest::kFoldwrightPlugIn,
};

// Index of the first trace record of `category` whose text starts with `prefix`; -1 when none.
int Find(const host::Host& h, const std::string& category, const std::string& prefix, int from = 0) {
    const auto& trace = h.Trace();
    // The scan begins at `from`, so a caller can search for a record that comes after one already
    // found.
    for (int i = from; i < static_cast<int>(trace.size()); ++i)
        if (trace[i].category == category && trace[i].text.rfind(prefix, 0) == 0) return i;
    return -1;
}

// Matches the key exactly against every alert record, whatever its kind.
bool HasAlert(const host::Host& h, const std::string& key) {
    return std::any_of(h.Alerts().begin(), h.Alerts().end(),
                       [&](const host::AlertRecord& a) { return a.key == key; });
}

TEST(StartupShutdownTest, FrameOrderAndAZeroReferenceAuditAfterShutdown) {
    TestHost h({.plugIns = kAllPlugIns});
    EXPECT_EQ(h->LoadedPlugInNames().size(), kAllPlugIns.size());
    for (const char* task : {"Vespren idle task", "Plenwise idle task", "Jolex idle task"}) {
        // The whole text must match from its start, including "(first run in 0 ms)", so a task
        // installed with another first-run delay is not counted.
        const int installed = Find(*h, "idle", std::string("task installed: ") + task + " (first run in 0 ms)");
        EXPECT_GE(installed, 0) << task;
    }
    // Vespren registers its handler for four draw events, Plenwise for one.
    int registered = 0;
    // Counted over every trace category, not only "draw": 4 from Vespren plus 1 from Plenwise
    // gives the expected 5.
    for (const host::TraceRecord& r : h->Trace()) registered += r.text.rfind("handler registered", 0) == 0;
    EXPECT_EQ(registered, 5);
    EXPECT_TRUE(HasAlert(*h, "0x10FD00kTGPDServerRunning"));
    EXPECT_TRUE(HasAlert(*h, "0x11b800kPLNWServerRunning"));

    // Lets the idle loop run before shutdown, so shutdown and the audit come after the installed
    // tasks have had their turns.
    h->RunIdle(2000);
    h.Shutdown();
    const int firstUnregistered = Find(*h, "draw", "handler unregistered");
    ASSERT_GE(firstUnregistered, 0);
    // The first registration must come before the first unregistration in the trace.
    EXPECT_LT(Find(*h, "draw", "handler registered"), firstUnregistered);
    for (const char* task : {"Vespren idle task", "Plenwise idle task", "Jolex idle task"})
        EXPECT_GE(Find(*h, "idle", std::string("task uninstalled: ") + task), 0) << task;
    const auto problems = h->Audit();
    // The streamed problems.front() is evaluated only when the expectation fails, that is when the
    // list is not empty, so it is never read from an empty vector.
    EXPECT_TRUE(problems.empty()) << problems.front();
}

TEST(StartupShutdownTest, WithoutTheIdleTaskInterfaceNoDeliverableStepRuns) {
    // With these two interface IDs withheld from the session, neither server-running alert appears
    // and no draw handler or Vespren idle task is installed, while Jolex's idle task still is.
    TestHost h({.plugIns = kAllPlugIns,
                .withheldSessionInterfaces = {host::PMIID{0x10FD01}, host::PMIID{0x11B801}}});
    EXPECT_FALSE(HasAlert(*h, "0x10FD00kTGPDServerRunning"));
    EXPECT_FALSE(HasAlert(*h, "0x11b800kPLNWServerRunning"));
    EXPECT_EQ(Find(*h, "draw", "handler registered"), -1) << "no handler without the idle task";
    EXPECT_EQ(Find(*h, "idle", "task installed: Vespren"), -1);
    EXPECT_GE(Find(*h, "idle", "task installed: Jolex"), 0) << "the others start as usual";
    h.Shutdown();
    // The audit must also come back empty after this partial start.
    EXPECT_TRUE(h->Audit().empty());
}

}  // namespace
