// A whole job from its start message to its report: the merge, the
// optimiser, the page pass with its element exports and the job files, per
// record. The host runs on a
// virtual clock, so the driver's idle waits (50 ms between passes) take no
// real time; they are reported apart as virtual milliseconds per job.
#include <benchmark/benchmark.h>

#include <string>

#include "whole_job.h"

namespace {

constexpr int32_t kMaxIdleSlices = 1'000'000;

// One job on a fresh host; the virtual milliseconds it took, or -1.
int64_t RunOneJob(const std::string& jobFile, benchmark::State& state) {
    state.PauseTiming();
    int64_t virtualMs = -1;
    {
        wholejob::JobRun run;
        std::string error;
        if (!run.Load(jobFile, &error)) {
            state.SkipWithError(("the job could not be loaded: " + error).c_str());
            state.ResumeTiming();
            return -1;
        }
        state.ResumeTiming();
        if (!run.Start(&error)) {
            state.SkipWithError(error.c_str());
            return -1;
        }
        virtualMs = run.RunUntilIdle(kMaxIdleSlices);
        state.PauseTiming();
        if (virtualMs < 0 || !run.EndedNormally()) virtualMs = -1;
    }  // the host is released outside the timed part
    state.ResumeTiming();
    if (virtualMs < 0) state.SkipWithError("the job did not end normally");
    return virtualMs;
}

void BM_WholeJob(benchmark::State& state) {
    const int64_t records = state.range(0);
    vdptest::TempFolder folder;
    const std::string jobFile = wholejob::WriteJobFiles(folder, records);
    int64_t virtualMs = 0;
    for (auto _ : state) {
        const int64_t ms = RunOneJob(jobFile, state);
        if (ms < 0) break;
        virtualMs += ms;
    }
    state.SetItemsProcessed(state.iterations() * records);
    state.counters["records_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations() * records), benchmark::Counter::kIsRate);
    state.counters["idle_virtual_ms_per_job"] =
        benchmark::Counter(static_cast<double>(virtualMs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_WholeJob)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
