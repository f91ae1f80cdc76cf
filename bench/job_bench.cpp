// A whole job from its start message to its report, with the page pass still
// reduced to its 543 queries and no job file written: what the state machine
// and the merge cost per record before export comes in. The host runs on a
// virtual clock, so the driver's idle waits (50 ms between passes) take no
// real time; they are reported apart as virtual milliseconds per job.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "common/hooks_active.h"
#include "common/registration.h"
#include "job/driver_job.h"
#include "driver_run_state.h"
#include "settings/driver_settings.h"
#include "host/session.h"
#include "job/job_holdings.h"
#include "kvn/merge_control.h"
#include "plugin_resources.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace {

// Host time given per idle round; the driver asks for a pass every 50 ms.
constexpr uint64_t kIdleSliceMs = 100;
constexpr int32_t kMaxIdleSlices = 1'000'000;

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

// One job on a fresh host; the virtual milliseconds it took, or -1.
int64_t RunOneJob(const std::string& jobFile, benchmark::State& state) {
    vespren::Job() = vespren::DriverJob{};
    vespren::RunFlags() = vespren::DriverRunFlags{};
    SetHooksActive(false);
    state.PauseTiming();
    auto host = std::make_unique<vdptest::TestHost>(vdptest::TestHostOptions{
        .plugIns = {vdptest::kMemoryPlugIn, "KVN Merge.so", vdptest::kPlenwisePlugIn},
        .inProcessPlugIns = {ThisPlugInObject(vespren::Resources())}});
    vespren::DefaultPrefs();
    (*host)->RunIdle(10);  // registration
    host::InterfacePtr<kvn::IKVNMergeControl> merge(host::GetExecutionContextSession(), kvn::IID_IKVNMERGECONTROL);
    std::string error;
    if (!merge || !merge->LoadJob(jobFile, &error)) {
        state.SkipWithError(("the job could not be loaded: " + error).c_str());
        return -1;
    }
    const host::UIDRef document = (*host)->OpenDocument(merge->JobDocumentPath());
    state.ResumeTiming();

    int64_t virtualMs = 0;
    if (merge->StartJob(document, &error) != 0) {
        state.SkipWithError(error.c_str());
        return -1;
    }
    for (int32_t i = 0; i < kMaxIdleSlices; ++i) {
        (*host)->RunIdle(kIdleSliceMs);
        virtualMs += static_cast<int64_t>(kIdleSliceMs);
        if (vespren::Job().jobState == 0 && merge->PendingCompletions() == 0) break;
    }

    state.PauseTiming();
    const bool ended = vespren::Job().jobState == 0 && merge->JobEvents().empty();
    vespren::ReleaseAbandonedJob(vespren::Job());
    merge.reset();
    host.reset();
    state.ResumeTiming();
    if (!ended) {
        state.SkipWithError("the job did not end normally");
        return -1;
    }
    return virtualMs;
}

void BM_WholeJobPagePassStubbed(benchmark::State& state) {
    const int64_t records = state.range(0);
    vdptest::TempFolder folder;
    const std::string jobFile = WriteJobFiles(folder, records);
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
BENCHMARK(BM_WholeJobPagePassStubbed)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
