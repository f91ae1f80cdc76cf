// Time spent in plug-in callbacks during an export, for the benchmarks'
// counters: one timer around each dispatch.
#pragma once

#include <chrono>

#include "../host_internal.h"

namespace host::exp {

class CallbackTimer {
public:
    CallbackTimer() : start_(std::chrono::steady_clock::now()) {}
    ~CallbackTimer() {
        if (Host* host = Host::Current())
            host->impl().exportCounters.callbackNanoseconds += static_cast<uint64_t>(
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_)
                    .count());
    }
    CallbackTimer(const CallbackTimer&) = delete;
    CallbackTimer& operator=(const CallbackTimer&) = delete;

private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace host::exp
