// Time spent in plug-in callbacks during an export, for the benchmarks'
// counters (the plug-ins' own share of an export): one timer around each
// call. It reads the tick clock only while a reader wants the sum
// (SpanTimingOn); the sum is converted when read.
#pragma once

#include "../host_internal.h"
#include "host/tick_clock.h"

namespace host::exp {

class CallbackTimer {
public:
    CallbackTimer() : timed_(SpanTimingOn()), start_(timed_ ? TickClock::Now() : 0) {}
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
