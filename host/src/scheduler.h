// One schedule for idle tasks and timers, on a clock that is real in the host
// program and virtual in tests.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/idle_task.h"
#include "host/timer.h"

namespace host {

class Clock {
public:
    explicit Clock(bool isVirtual, int64_t virtualStartSeconds);
    // The time as plug-ins read it: a charge still owed by the running
    // callback is paid first (see ChargeCallbackWork).
    uint64_t NowMs() const;
    int64_t WallSeconds() const;
    // The time without paying a charge: the scheduler's own bookkeeping.
    uint64_t UnchargedNowMs() const;
    // Virtual clock: the callback about to run does `ms` of work. The clock
    // moves on by that much at the callback's first look at the time, or when
    // it returns: a timer re-armed before that look counts from the
    // callback's start, one re-armed after it from the end of the work.
    void ChargeCallbackWork(uint64_t ms);
    // Pays a charge the callback never met (it returned without reading the time).
    void SettleCharge() const;
    void SetWallSeconds(int64_t seconds);
    bool IsVirtual() const { return virtual_; }
    // Virtual: jumps to `ms`. Real: sleeps until then or until `stop` is set.
    void WaitUntil(uint64_t ms, const std::atomic<bool>& stop);

private:
    bool virtual_;
    mutable uint64_t virtualNowMs_ = 0;
    mutable uint64_t owedChargeMs_ = 0;
    int64_t wallOffsetSeconds_ = 0;  // wall time at NowMs() == 0
    std::chrono::steady_clock::time_point start_;
};

class Scheduler {
public:
    explicit Scheduler(Clock& clock) : clock_(clock) {}

    // Idle tasks are held with a reference from install to uninstall.
    void InstallTask(IIdleTask* task, uint32_t firstDelayMs);
    void UninstallTask(IIdleTask* task);
    bool IsInstalled(const IIdleTask* task) const;
    size_t InstalledTaskCount() const { return tasks_.size(); }

    void ArmTimer(const void* timer, TimerCallback callback, void* data, uint32_t delayMs);
    void CancelTimer(const void* timer);
    bool IsTimerArmed(const void* timer) const;
    size_t PendingTimerCount() const { return timers_.size(); }

    // Runs what falls due within `durationMs`, in time order (ties in the order
    // they were scheduled), then leaves the clock at the end of the period.
    void Run(uint64_t durationMs, const std::atomic<bool>& stop);

    // Releases every task still installed (a plug-in that never uninstalled).
    void ReleaseAll();

    std::function<void(IIdleTask*, uint32_t)> onRunTask;  // trace hook
    // Virtual time each timer callback and idle-task run is charged (tests); 0: none.
    uint32_t callbackWorkMs = 0;

private:
    struct Task {
        IIdleTask* task;
        uint64_t due;
        uint64_t seq;
    };
    struct Timer {
        const void* timer;
        TimerCallback callback;
        void* data;
        uint64_t due;
        uint64_t seq;
    };
    Clock& clock_;
    std::vector<Task> tasks_;
    std::vector<Timer> timers_;
    uint64_t nextSeq_ = 0;
};

}  // namespace host
