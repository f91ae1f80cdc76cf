// Peak memory of a whole job against its number of records: the example
// postcard merged and rolled back batch by batch must not leave anything
// behind per record, so 100,000 records should peak where 10,000 do. Each job
// runs in a child process of its own, whose peak resident size the kernel
// reports when it ends; the counters give it in MiB and, for the larger job,
// as a ratio against the 10,000-record job of the same run (goal: at most 1.1).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <string>

#include "whole_job.h"

namespace {

// The smaller job is the baseline the larger one is measured against.
constexpr int64_t kBaselineRecords = 10'000;
constexpr int32_t kMaxIdleSlices = 10'000'000;
// Exit codes of the child: the job ended normally, or it did not.
constexpr int kChildDone = 0;
constexpr int kChildFailed = 3;

// The child's whole life: one job on a fresh host, then exit.
int RunJobInChild(const std::string& jobFile) {
    wholejob::JobRun run;
    std::string error;
    if (!run.Load(jobFile, &error) || !run.Start(&error)) return kChildFailed;
    return run.RunUntilIdle(kMaxIdleSlices) >= 0 && run.EndedNormally() ? kChildDone : kChildFailed;
}

// Peak resident KiB of a job run in a child, or -1 when it failed.
int64_t PeakKiBOfJob(const std::string& jobFile) {
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) _exit(RunJobInChild(jobFile));
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return -1;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != kChildDone) return -1;
    return static_cast<int64_t>(usage.ru_maxrss);  // KiB on Linux
}

// Peaks of this run by record count, for the ratio.
std::map<int64_t, int64_t>& PeaksKiB() {
    static std::map<int64_t, int64_t> peaks;
    return peaks;
}

void BM_WholeJobPeakMemory(benchmark::State& state) {
    const int64_t records = state.range(0);
    vdptest::TempFolder folder;
    const std::string jobFile = wholejob::WriteJobFiles(folder, records);
    int64_t peakKiB = 0;
    for (auto _ : state) {
        peakKiB = PeakKiBOfJob(jobFile);
        if (peakKiB < 0) {
            state.SkipWithError("the job did not end normally");
            return;
        }
    }
    PeaksKiB()[records] = peakKiB;
    state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
    const auto baseline = PeaksKiB().find(kBaselineRecords);
    if (records != kBaselineRecords && baseline != PeaksKiB().end() && baseline->second > 0)
        state.counters["peak_vs_10000_records"] = static_cast<double>(peakKiB) / static_cast<double>(baseline->second);
}
// One iteration each: a job of 100,000 records takes a while, and its peak is
// what counts, not its time. The baseline runs first.
BENCHMARK(BM_WholeJobPeakMemory)
    ->Arg(kBaselineRecords)
    ->Arg(100'000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
