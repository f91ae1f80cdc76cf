// One-shot timers (class 0x10D, interface 0x11E).
#pragma once

#include <cstdint>

#include "host/pm_unknown.h"

namespace host {

using TimerCallback = int32_t (*)(void* data);

class ITimer : public IPMUnknown {
public:
    // Schedules one call of `callback(data)` after `delayMs`; arming an armed
    // timer replaces the pending call.
    virtual void Arm(TimerCallback callback, uint32_t delayMs, void* data) = 0;
    // Drops a pending call.
    virtual void Cancel() = 0;
};

}  // namespace host
