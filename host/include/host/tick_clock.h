// A cheap clock for summing many short spans (callbacks, answers): each
// reading is the processor's cycle counter, and a sum of ticks converts to
// nanoseconds once, when read, against the steady clock over everything
// since the library was loaded.
#pragma once

#include <chrono>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

namespace host {

// Whether the spans are timed at all. Only the benchmarks read the sums, and
// a record's element export and messages make about a hundred readings; in
// a virtual machine each costs some ten nanoseconds, about a percent of a
// record. Off until a reader turns it on; answers what it was.
bool SpanTimingOn();
bool SetSpanTiming(bool on);

class TickClock {
public:
    static uint64_t Now() {
#if defined(__x86_64__) || defined(__i386__)
        return __rdtsc();
#else
        return SteadyNanoseconds();
#endif
    }

    static uint64_t ToNanoseconds(uint64_t ticks) {
#if defined(__x86_64__) || defined(__i386__)
        const uint64_t elapsedTicks = Now() - kAnchor.ticks;
        const uint64_t elapsedNs = SteadyNanoseconds() - kAnchor.nanoseconds;
        if (elapsedTicks == 0) return 0;
        return static_cast<uint64_t>(static_cast<double>(ticks) * static_cast<double>(elapsedNs) /
                                     static_cast<double>(elapsedTicks));
#else
        return ticks;
#endif
    }

private:
    static uint64_t SteadyNanoseconds() {
        return static_cast<uint64_t>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count());
    }
    struct Anchor {
        uint64_t ticks;
        uint64_t nanoseconds;
    };
    static inline const Anchor kAnchor{Now(), SteadyNanoseconds()};
};

}  // namespace host
