// Time spent in plug-in callbacks during an export, for the benchmarks'
// counters: one timer around each dispatch. A page has dozens of them, so
// each reads the cheap tick clock, and only while a reader wants the sum
// (asked once per export, which hands the answer to its timers); the sum is
// converted when read.
#pragma once

#include "../host_internal.h"
#include "host/tick_clock.h"

namespace host::exp {

class CallbackTimer {
public:
    // `timed`: whether the export's callbacks are timed (SpanTimingOn).
    explicit CallbackTimer(bool timed) : timed_(timed), start_(timed_ ? TickClock::Now() : 0) {}
    ~CallbackTimer() {
        if (!timed_) return;
        if (Host* host = Host::Current()) host->impl().callbackTicks += TickClock::Now() - start_;
    }
    CallbackTimer(const CallbackTimer&) = delete;
    CallbackTimer& operator=(const CallbackTimer&) = delete;

private:
    bool timed_;
    uint64_t start_;
};

}  // namespace host::exp
