// A host timer object (class 0x10D) used the way Jolex's periodic work needs
// it: made on first arm, re-armed by its own callback so that the next tick
// comes one interval after the work of the last one ended, and cancelled and
// released on stop. The work counts as running exactly while the object exists.
#pragma once

#include <cstdint>

#include "host/pm_unknown.h"
#include "host/timer.h"

class OneShotTimer {
public:
    OneShotTimer() = default;
    OneShotTimer(const OneShotTimer&) = delete;
    OneShotTimer& operator=(const OneShotTimer&) = delete;
    // A host that is gone took its objects with it: nothing is left to release.
    ~OneShotTimer();

    bool IsRunning() const { return static_cast<bool>(timer_); }
    // Makes the object when there is none; when that fails nothing is armed
    // and the timer stays stopped.
    void Arm(host::TimerCallback callback, uint32_t delayMs);
    // Cancel, release, forget.
    void Stop();

private:
    host::InterfacePtr<host::ITimer> timer_;
};
