// Peak memory of the demo's whole job (per-record photo and text, the
// optimiser, zip containers, folder delivery) against its number of records:
// merged and rolled back batch by batch, a job must not keep anything per
// record, so 100,000 records should peak where 10,000 do. Each job runs in a
// child process of its own, whose peak resident size and CPU time the kernel
// reports when it ends; the counters give the peak in MiB, the records per
// CPU second and, for the larger job, the peak as a ratio against the
// 10,000-record job of the same run (goal: at most 1.10).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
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
constexpr double kPeakGoal = 1.10;

// The child's whole life: one job on a fresh host, then exit.
int RunJobInChild(const std::string& jobFile) {
    wholejob::JobRun run;
    std::string error;
    if (!run.Load(jobFile, &error) || !run.Start(&error)) return kChildFailed;
    return run.RunUntilIdle(kMaxIdleSlices) >= 0 && run.EndedNormally() ? kChildDone : kChildFailed;
}

// Peak resident KiB and CPU seconds of a job run in a child; false when it failed.
bool MeasureJob(const std::string& jobFile, int64_t* peakKiB, double* cpuSeconds) {
    const pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) _exit(RunJobInChild(jobFile));
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) return false;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != kChildDone) return false;
    *peakKiB = static_cast<int64_t>(usage.ru_maxrss);  // KiB on Linux
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    *cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return true;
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
    if (jobFile.empty()) {
        state.SkipWithError("the demo's job could not be written");
        return;
    }
    int64_t peakKiB = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        if (!MeasureJob(jobFile, &peakKiB, &cpuSeconds)) {
            state.SkipWithError("the job did not end normally");
            return;
        }
    }
    PeaksKiB()[records] = peakKiB;
    state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024.0;
    if (cpuSeconds > 0) state.counters["records_per_cpu_second"] = static_cast<double>(records) / cpuSeconds;
    const auto baseline = PeaksKiB().find(kBaselineRecords);
    if (records != kBaselineRecords && baseline != PeaksKiB().end() && baseline->second > 0) {
        const double ratio = static_cast<double>(peakKiB) / static_cast<double>(baseline->second);
        state.counters["peak_vs_10000_records"] = ratio;
        char label[120];
        std::snprintf(label, sizeof label, "peak %.2f x that of %lld records (goal <= %.2f x): %s", ratio,
                      static_cast<long long>(kBaselineRecords), kPeakGoal, ratio <= kPeakGoal ? "met" : "NOT met");
        state.SetLabel(label);
    }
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
