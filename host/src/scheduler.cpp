/*
 * Implements the clock and the single run loop for idle tasks and timers. Run repeatedly picks the
 * earliest task or timer (nextSeq_ is shared by both, so ties across kinds go by scheduling
 * order), has the Clock wait or jump to its due time, and runs it. A task is then rescheduled by
 * the delay it returns, while a timer fires once unless its callback arms it again. Each callback
 * is charged callbackWorkMs, paid at its first NowMs or by SettleCharge afterwards.
 */
#include "scheduler.h"

#include <algorithm>
#include <ctime>
#include <thread>

namespace host {

Clock::Clock(bool isVirtual, int64_t virtualStartSeconds)
    : virtual_(isVirtual), start_(std::chrono::steady_clock::now()) {
    // A virtual clock starts its wall time at the given seconds, a real one at the current time of
    // day; NowMs counts from construction.
    wallOffsetSeconds_ = isVirtual ? virtualStartSeconds : static_cast<int64_t>(std::time(nullptr));
}

uint64_t Clock::NowMs() const {
    SettleCharge();
    return UnchargedNowMs();
}

uint64_t Clock::UnchargedNowMs() const {
    if (virtual_) return virtualNowMs_;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_).count());
}

int64_t Clock::WallSeconds() const { return wallOffsetSeconds_ + static_cast<int64_t>(NowMs() / 1000); }

// Keeps WallSeconds continuous from now: at NowMs 5500, setting 1000 stores an offset of 995, and
// 995 + 5500 / 1000 gives 1000.
void Clock::SetWallSeconds(int64_t seconds) { wallOffsetSeconds_ = seconds - static_cast<int64_t>(NowMs() / 1000); }

void Clock::ChargeCallbackWork(uint64_t ms) {
    // The charge replaces any still owed rather than adding to it; a real clock is never charged,
    // so SettleCharge adds nothing there.
    if (virtual_) owedChargeMs_ = ms;
}

void Clock::SettleCharge() const {
    virtualNowMs_ += owedChargeMs_;
    owedChargeMs_ = 0;
}

void Clock::WaitUntil(uint64_t ms, const std::atomic<bool>& stop) {
    if (virtual_) {
        // The virtual clock never moves back: a due time already passed leaves it where it is.
        virtualNowMs_ = std::max(virtualNowMs_, ms);
        return;
    }
    // Short slices keep a stop request (SIGINT) answered promptly.
    while (!stop.load() && NowMs() < ms) {
        const uint64_t left = ms - NowMs();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<uint64_t>(left, 50)));
    }
}

void Scheduler::InstallTask(IIdleTask* task, uint32_t firstDelayMs) {
    for (Task& t : tasks_) {
        if (t.task == task) {  // installing again only moves the next run
            // The entry keeps its first sequence number, so among equal due times it still ranks
            // by when it was first installed.
            t.due = clock_.UnchargedNowMs() + firstDelayMs;
            return;
        }
    }
    // The reference taken here is dropped by UninstallTask or ReleaseAll.
    task->AddRef();
    tasks_.push_back(Task{task, clock_.UnchargedNowMs() + firstDelayMs, nextSeq_++});
}

void Scheduler::UninstallTask(IIdleTask* task) {
    auto it = std::find_if(tasks_.begin(), tasks_.end(), [&](const Task& t) { return t.task == task; });
    if (it == tasks_.end()) return;
    tasks_.erase(it);
    task->Release();
}

bool Scheduler::IsInstalled(const IIdleTask* task) const {
    return std::any_of(tasks_.begin(), tasks_.end(), [&](const Task& t) { return t.task == task; });
}

void Scheduler::ArmTimer(const void* timer, TimerCallback callback, void* data, uint32_t delayMs) {
    // A timer has at most one entry: arming again replaces it with a new due time and a new
    // sequence number.
    CancelTimer(timer);
    timers_.push_back(Timer{timer, callback, data, clock_.UnchargedNowMs() + delayMs, nextSeq_++});
}

void Scheduler::CancelTimer(const void* timer) {
    std::erase_if(timers_, [&](const Timer& t) { return t.timer == timer; });
}

bool Scheduler::IsTimerArmed(const void* timer) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.timer == timer; });
}

void Scheduler::Run(uint64_t durationMs, const std::atomic<bool>& stop) {
    // The period starts after any owed charge is paid.
    const uint64_t end = clock_.NowMs() + durationMs;
    while (!stop.load()) {
        // The earliest entry; ties go to whichever was scheduled first.
        const Task* nextTask = nullptr;
        for (const Task& t : tasks_)
            if (nextTask == nullptr || t.due < nextTask->due || (t.due == nextTask->due && t.seq < nextTask->seq))
                nextTask = &t;
        const Timer* nextTimer = nullptr;
        for (const Timer& t : timers_)
            if (nextTimer == nullptr || t.due < nextTimer->due || (t.due == nextTimer->due && t.seq < nextTimer->seq))
                nextTimer = &t;
        const bool taskFirst =
            nextTask != nullptr && (nextTimer == nullptr || nextTask->due < nextTimer->due ||
                                    (nextTask->due == nextTimer->due && nextTask->seq < nextTimer->seq));
        // With nothing pending, end + 1 makes the check below end the loop.
        const uint64_t due = taskFirst ? nextTask->due : (nextTimer != nullptr ? nextTimer->due : end + 1);
        if (due > end) break;
        clock_.WaitUntil(due, stop);
        if (stop.load()) break;

        if (taskFirst) {
            IIdleTask* task = nextTask->task;
            // Keep the task alive through its run even if it uninstalls itself.
            task->AddRef();
            clock_.ChargeCallbackWork(callbackWorkMs);
            const uint32_t delay = task->RunTask(0, nullptr);
            clock_.SettleCharge();
            if (onRunTask) onRunTask(task, delay);
            // RunTask may install or uninstall tasks and so move the vector, so the entry is
            // looked up again; a task that uninstalled itself is not rescheduled. A delay of 0
            // returned at 100 puts it due at 101.
            for (Task& t : tasks_) {
                if (t.task == task) {
                    // A run that asks for no delay still yields to other work.
                    t.due = clock_.NowMs() + std::max<uint32_t>(delay, 1);
                    t.seq = nextSeq_++;
                }
            }
            task->Release();
        } else {
            // The entry goes before the call: the callback may re-arm or release its timer.
            const Timer fired = *nextTimer;
            CancelTimer(fired.timer);
            clock_.ChargeCallbackWork(callbackWorkMs);
            fired.callback(fired.data);
            clock_.SettleCharge();
        }
    }
    // Leaves the clock at the end of the period even when nothing fell due near it; a virtual
    // clock jumps there.
    if (!stop.load()) clock_.WaitUntil(end, stop);
}

void Scheduler::ReleaseAll() {
    std::vector<Task> left;
    // The list is emptied before any Release, so an UninstallTask reached from a release finds
    // nothing and drops no second reference.
    left.swap(tasks_);
    for (Task& t : left) t.task->Release();
    timers_.clear();
}

}  // namespace host
