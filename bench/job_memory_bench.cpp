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
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "common/hooks_active.h"
#include "common/registration.h"
#include "driver_run_state.h"
#include "host/session.h"
#include "job/driver_job.h"
#include "job/job_holdings.h"
#include "kvn/merge_control.h"
#include "plugin_resources.h"
#include "settings/driver_settings.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace {

// The smaller job is the baseline the larger one is measured against.
constexpr int64_t kBaselineRecords = 10'000;
constexpr uint64_t kIdleSliceMs = 100;
constexpr int32_t kMaxIdleSlices = 10'000'000;
// Exit codes of the child: the job ended normally, or it did not.
constexpr int kChildDone = 0;
constexpr int kChildFailed = 3;

std::string WriteJobFiles(const vdptest::TempFolder& folder, int64_t records) {
    std::ofstream csv(folder / "data.csv", std::ios::binary);
    csv << "Name,City\n";
    for (int64_t i = 1; i <= records; ++i) csv << "Person " << i << ",Town " << i << "\n";
    csv.close();
    const std::string job = folder / "job.json";
    std::ofstream out(job, std::ios::binary);
    out << "{\"document\": \"" << VDP_SOURCE_DIR << "/examples/postcard.json\", \"data\": \"data.csv\", "
        << "\"pageSetsPerBatch\": 100, \"options\": {\"pageSetsPerJob\": 500}}";
    return job;
}

// The child's whole life: one job on a fresh host, then exit.
int RunJobInChild(const std::string& jobFile) {
    vespren::Job() = vespren::DriverJob{};
    vespren::RunFlags() = vespren::DriverRunFlags{};
    SetHooksActive(false);
    auto host = std::make_unique<vdptest::TestHost>(vdptest::TestHostOptions{
        .plugIns = {vdptest::kMemoryPlugIn, "KVN Merge.so", vdptest::kPlenwisePlugIn},
        .inProcessPlugIns = {ThisPlugInObject(vespren::Resources())}});
    vespren::DefaultPrefs();
    (*host)->RunIdle(10);  // registration
    host::InterfacePtr<kvn::IKVNMergeControl> merge(host::GetExecutionContextSession(), kvn::IID_IKVNMERGECONTROL);
    std::string error;
    if (!merge || !merge->LoadJob(jobFile, &error)) return kChildFailed;
    const host::UIDRef document = (*host)->OpenDocument(merge->JobDocumentPath());
    if (merge->StartJob(document, &error) != 0) return kChildFailed;
    for (int32_t i = 0; i < kMaxIdleSlices; ++i) {
        (*host)->RunIdle(kIdleSliceMs);
        if (vespren::Job().jobState == 0 && merge->PendingCompletions() == 0) break;
    }
    return vespren::Job().jobState == 0 && merge->JobEvents().empty() ? kChildDone : kChildFailed;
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
    const std::string jobFile = WriteJobFiles(folder, records);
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
