// Idle tasks and one-shot timers on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/idle_task.h"
#include "host/object_model.h"
#include "host/session.h"
#include "host/timer.h"
#include "support/fake_plugin.h"
#include "support/test_host.h"

namespace {

constexpr host::PMIID IID_ITESTIDLE{0x7E1001};

struct Runs {
    std::vector<uint64_t> at;
    std::vector<uint32_t> delays{0};  // what successive runs return; the last repeats
};
Runs gRuns;

class TestIdleTask final : public host::CIdleTask {
public:
    using CIdleTask::CIdleTask;
    uint32_t RunTask(uint32_t, void*) override {
        gRuns.at.push_back(host::Host::Current()->NowMs());
        const size_t i = std::min(gRuns.at.size(), gRuns.delays.size()) - 1;
        return gRuns.delays[i];
    }
    const char* TaskName() override { return "TestIdleTaskKey"; }
};

class SchedulerTest : public ::testing::Test {
protected:
    SchedulerTest() {
        gRuns = Runs{};
        plugIn_.Implementation<TestIdleTask>(0x7E1101);
        plugIn_.AddIn(host::kSessionBoss, {{IID_ITESTIDLE, host::ImplementationID{0x7E1101}}});
        plugIn_.String("TestIdleTaskKey", "the test's idle task");
        host_ = std::make_unique<vdptest::TestHost>(vdptest::TestHostOptions{.inProcessPlugIns = {&plugIn_}});
    }
    host::InterfacePtr<host::IIdleTask> Task() {
        return host::InterfacePtr<host::IIdleTask>(host::GetExecutionContextSession(), IID_ITESTIDLE);
    }
    host::Host& Host() { return **host_; }

    vdptest::FakePlugIn plugIn_;
    std::unique_ptr<vdptest::TestHost> host_;
};

TEST_F(SchedulerTest, IdleTaskRunsAgainAfterTheDelayItReturns) {
    gRuns.delays = {50, 500};
    Task()->InstallTask(0);
    Host().RunIdle(1200);
    // At 0 (installed with 0 ms), 50 ms later, then every 500 ms.
    EXPECT_EQ(gRuns.at, (std::vector<uint64_t>{0, 50, 550, 1050}));
    EXPECT_EQ(Host().NowMs(), 1200u);
    Task()->UninstallTask();
    Host().RunIdle(2000);
    EXPECT_EQ(gRuns.at.size(), 4u);
    EXPECT_TRUE(Host().Audit().empty());
}

TEST_F(SchedulerTest, InstallIsTracedWithTheTranslatedTaskName) {
    Task()->InstallTask(0);
    bool seen = false;
    for (const host::TraceRecord& r : Host().Trace())
        seen |= r.category == "idle" && r.text == "task installed: the test's idle task (first run in 0 ms)";
    EXPECT_TRUE(seen);
    Task()->UninstallTask();
}

TEST_F(SchedulerTest, AnIdleTaskLeftInstalledIsReportedByTheAudit) {
    Task()->InstallTask(10);
    host_->Shutdown();
    ASSERT_FALSE(Host().Audit().empty());
    Task()->UninstallTask();
}

// Timers: each callback records when it ran and may re-arm or release.
struct TimerLog {
    std::vector<uint64_t> at;
    host::ITimer* timer = nullptr;
    int rearmTimes = 0;
    uint32_t workMs = 0;  // how long the callback's "work" takes on the virtual clock
    bool releaseInCallback = false;
};
TimerLog gTimer;

int32_t OnTimer(void*) {
    gTimer.at.push_back(host::Host::Current()->NowMs());
    if (gTimer.workMs > 0) host::Host::Current()->RunIdle(gTimer.workMs);
    if (gTimer.releaseInCallback) {
        gTimer.timer->Release();
        gTimer.timer = nullptr;
        return 0;
    }
    if (gTimer.rearmTimes-- > 0) gTimer.timer->Arm(OnTimer, 100, nullptr);
    return 0;
}

class TimerTest : public SchedulerTest {
protected:
    TimerTest() {
        gTimer = TimerLog{};
        gTimer.timer = host::CreateObjectAs<host::ITimer>(host::kTimerBoss, host::IID_ITIMER);
    }
    ~TimerTest() override {
        if (gTimer.timer != nullptr) gTimer.timer->Release();
    }
};

TEST_F(TimerTest, OneShotTimerReArmedFromItsCallbackTicksOneIntervalAfterTheWorkEnds) {
    ASSERT_NE(gTimer.timer, nullptr);
    gTimer.rearmTimes = 2;
    gTimer.workMs = 30;
    gTimer.timer->Arm(OnTimer, 100, nullptr);
    Host().RunIdle(1000);
    EXPECT_EQ(gTimer.at, (std::vector<uint64_t>{100, 230, 360}));
}

TEST_F(TimerTest, ArmingAnArmedTimerReschedulesAndCancelDrops) {
    gTimer.timer->Arm(OnTimer, 100, nullptr);
    Host().RunIdle(50);
    gTimer.timer->Arm(OnTimer, 100, nullptr);
    Host().RunIdle(100);
    EXPECT_EQ(gTimer.at, (std::vector<uint64_t>{150}));
    gTimer.timer->Arm(OnTimer, 10, nullptr);
    gTimer.timer->Cancel();
    Host().RunIdle(100);
    EXPECT_EQ(gTimer.at.size(), 1u);
}

TEST_F(TimerTest, ReleasingTheTimerInsideItsOwnCallbackIsSafe) {
    gTimer.releaseInCallback = true;
    gTimer.timer->Arm(OnTimer, 5, nullptr);
    Host().RunIdle(20);
    EXPECT_EQ(gTimer.timer, nullptr);
    EXPECT_EQ(gTimer.at.size(), 1u);
    host_->Shutdown();
    EXPECT_TRUE(Host().Audit().empty());
}

// Dropping the call keeps the host safe; the audit still names the fault.
TEST_F(TimerTest, ReleasingAnArmedTimerDropsItsCallAndIsAudited) {
    gTimer.timer->Arm(OnTimer, 5, nullptr);
    gTimer.timer->Release();
    gTimer.timer = nullptr;
    Host().RunIdle(20);
    EXPECT_TRUE(gTimer.at.empty());
    host_->Shutdown();
    const std::vector<std::string> audit = Host().Audit();
    ASSERT_EQ(audit.size(), 1u);
    EXPECT_EQ(audit[0], "1 timer(s) released while armed, never cancelled");
}

TEST_F(TimerTest, ReleasingACancelledOrFiredTimerIsNoFinding) {
    gTimer.timer->Arm(OnTimer, 5, nullptr);
    Host().RunIdle(20);
    host::ITimer* cancelled = host::CreateObjectAs<host::ITimer>(host::kTimerBoss, host::IID_ITIMER);
    ASSERT_NE(cancelled, nullptr);
    cancelled->Arm(OnTimer, 5, nullptr);
    cancelled->Cancel();
    cancelled->Release();
    gTimer.timer->Release();
    gTimer.timer = nullptr;
    host_->Shutdown();
    EXPECT_TRUE(Host().Audit().empty());
}

// With work charged to every callback, where a timer is re-armed shows in
// its ticks: before the work it ticks one interval after the last tick
// began, after the work one interval after the work ended.
struct ChargedLog {
    std::vector<uint64_t> at;
    host::ITimer* timer = nullptr;
    bool armFirst = false;
    int32_t ticksLeft = 0;
};
ChargedLog gCharged;

int32_t OnChargedTimer(void*) {
    if (gCharged.armFirst && gCharged.ticksLeft-- > 0) gCharged.timer->Arm(OnChargedTimer, 100, nullptr);
    // The work: here it reads the clock, as a plug-in's log or post does.
    gCharged.at.push_back(host::Host::Current()->NowMs());
    if (!gCharged.armFirst && gCharged.ticksLeft-- > 0) gCharged.timer->Arm(OnChargedTimer, 100, nullptr);
    return 0;
}

class ChargedWorkTest : public ::testing::TestWithParam<bool> {};

TEST_P(ChargedWorkTest, ShowsWhereTheTimerWasReArmed) {
    vdptest::TestHost host(vdptest::TestHostOptions{.callbackWorkMs = 30});
    gCharged = ChargedLog{};
    gCharged.armFirst = GetParam();
    gCharged.ticksLeft = 2;
    gCharged.timer = host::CreateObjectAs<host::ITimer>(host::kTimerBoss, host::IID_ITIMER);
    ASSERT_NE(gCharged.timer, nullptr);
    gCharged.timer->Arm(OnChargedTimer, 100, nullptr);
    host->RunIdle(1000);
    // Each entry is when the tick's work ended (its read of the clock).
    EXPECT_EQ(gCharged.at, GetParam() ? (std::vector<uint64_t>{130, 230, 330}) : (std::vector<uint64_t>{130, 260, 390}));
    gCharged.timer->Release();
}

INSTANTIATE_TEST_SUITE_P(ReArmed, ChargedWorkTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "BeforeTheWork" : "AfterTheWork");
});

TEST_F(SchedulerTest, AnIdleRunIsChargedItsWorkBeforeItsDelayCounts) {
    host_.reset();
    host_ = std::make_unique<vdptest::TestHost>(
        vdptest::TestHostOptions{.inProcessPlugIns = {&plugIn_}, .callbackWorkMs = 30});
    gRuns.delays = {50};
    Task()->InstallTask(0);
    Host().RunIdle(200);
    // The task reads the clock once its 30 ms of work are done; the next run
    // starts 50 ms after that.
    EXPECT_EQ(gRuns.at, (std::vector<uint64_t>{30, 110, 190}));
    Task()->UninstallTask();
}

// A long job traces every routed message: the host keeps the latest records
// only, while its listener still sees each one.
TEST(HostTraceTest, KeepsTheLatestRecordsAndPassesEveryOneOn) {
    int32_t seen = 0;
    host::HostOptions options;
    options.virtualClock = true;
    options.onTrace = [&](const host::TraceRecord&) { ++seen; };
    host::Host host(options);
    const int32_t before = seen;
    for (int32_t i = 0; i < 25'000; ++i) host.AddTrace("route", std::to_string(i));
    EXPECT_EQ(seen - before, 25'000);
    EXPECT_GE(host.Trace().size(), 10'000u);
    EXPECT_LT(host.Trace().size(), 20'000u);
    EXPECT_EQ(host.Trace().back().text, "24999");
}

}  // namespace
