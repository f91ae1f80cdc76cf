// The page pass per postcard record: a whole job through the merge
// plug-in's stand-in, the postcard with its logo, a photo per record and a
// text frame, exported as EPS elements by the host's pipeline.
//
// Reported per record: the page pass in all, the host's own export work
// (the host's export time without the plug-in callbacks it counts), and the
// driver's own work: the rest of the pass plus its hooks' and handler's
// time. The rest includes the answers of the merge plug-in's stand-in to
// 543, 575 and 587 and of Plenwise to 574, which run inside the pass; their
// share is reported on its own (answers_us_per_record).
// Goal: driver_share (driver's own work / host export work) at most 0.10;
// the label gives both shares in per cent.
//
// The second case shows picture lookups staying flat as the job's picture
// table grows to 10,000 entries.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/hooks_active.h"
#include "common/registration.h"
#include "driver_run_state.h"
#include "host/host_runtime.h"
#include "host/session.h"
#include "job/driver_job.h"
#include "job/job_holdings.h"
#include "job/job_tables.h"
#include "kvn/merge_control.h"
#include "page_pass/element_decisions.h"
#include "plugin_resources.h"
#include "settings/driver_settings.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace {

constexpr uint64_t kIdleSliceMs = 100;
constexpr int32_t kMaxIdleSlices = 1'000'000;

std::string WriteJobFiles(const vdptest::TempFolder& folder, int64_t records) {
    const std::string script = std::string(VDP_SOURCE_DIR) + "/examples/make_postcard_data.py";
    if (std::system(("python3 '" + script + "' '" + folder.path() + "' " + std::to_string(records)).c_str()) != 0)
        return {};
    std::filesystem::copy_file(std::string(VDP_SOURCE_DIR) + "/examples/postcard_merge.json",
                               folder / "postcard_merge.json");
    const std::string job = folder / "job.json";
    std::ofstream out(job, std::ios::binary);
    out << "{\"document\": \"postcard_merge.json\", \"data\": \"postcard_data.csv\", \"pageSetsPerBatch\": 100,"
           " \"options\": {\"pageSetsPerJob\": 500}, \"pictureFields\": {\"34\": \"Photo\"}}";
    return job;
}

struct JobTimes {
    uint64_t pagePassNs = 0;
    uint64_t answerNs = 0;
    uint64_t exportNs = 0;
    uint64_t callbackNs = 0;
};

bool RunOneJob(const std::string& jobFile, benchmark::State& state, JobTimes& times) {
    vespren::Job() = vespren::DriverJob{};
    vespren::RunFlags() = vespren::DriverRunFlags{};
    SetHooksActive(false);
    state.PauseTiming();
    auto host = std::make_unique<vdptest::TestHost>(vdptest::TestHostOptions{
        .plugIns = {vdptest::kMemoryPlugIn, "KVN Merge.so", vdptest::kPlenwisePlugIn},
        .inProcessPlugIns = {ThisPlugInObject(vespren::Resources())}});
    vespren::DefaultPrefs();
    (*host)->RunIdle(10);
    host::InterfacePtr<kvn::IKVNMergeControl> merge(host::GetExecutionContextSession(), kvn::IID_IKVNMERGECONTROL);
    std::string error;
    if (!merge || !merge->LoadJob(jobFile, &error)) {
        state.SkipWithError(("the job could not be loaded: " + error).c_str());
        return false;
    }
    const host::UIDRef document = (*host)->OpenDocument(merge->JobDocumentPath());
    const vespren::PagePassTotals before = vespren::PagePassTotal();
    state.ResumeTiming();

    if (merge->StartJob(document, &error) != 0) {
        state.SkipWithError(error.c_str());
        return false;
    }
    for (int32_t i = 0; i < kMaxIdleSlices; ++i) {
        (*host)->RunIdle(kIdleSliceMs);
        if (vespren::Job().jobState == 0 && merge->PendingCompletions() == 0) break;
    }

    state.PauseTiming();
    const bool ended = vespren::Job().jobState == 0 && merge->JobEvents().empty();
    const host::ExportCounters& counters = (*host)->GetExportCounters();
    times.pagePassNs = vespren::PagePassTotal().nanoseconds - before.nanoseconds;
    times.answerNs = vespren::PagePassTotal().answerNanoseconds - before.answerNanoseconds;
    times.exportNs = counters.exportNanoseconds;
    times.callbackNs = counters.callbackNanoseconds;
    vespren::ReleaseAbandonedJob(vespren::Job());
    merge.reset();
    host.reset();
    state.ResumeTiming();
    if (!ended) state.SkipWithError("the job did not end normally");
    return ended;
}

void BM_PagePassPerPostcardRecord(benchmark::State& state) {
    const int64_t records = state.range(0);
    vdptest::TempFolder folder;
    const std::string jobFile = WriteJobFiles(folder, records);
    if (jobFile.empty()) {
        state.SkipWithError("the postcard data could not be written");
        return;
    }
    // Each run's times are wall-clock times; on a shared machine other work
    // lands in some runs. The least disturbed run (the shortest pass) is
    // reported, so its parts stay consistent with one another.
    std::vector<JobTimes> runs;
    for (auto _ : state) {
        JobTimes times;
        if (!RunOneJob(jobFile, state, times)) break;
        runs.push_back(times);
    }
    if (runs.empty()) return;
    const JobTimes times = *std::min_element(runs.begin(), runs.end(), [](const JobTimes& a, const JobTimes& b) {
        return a.pagePassNs < b.pagePassNs;
    });
    const double perRecord = static_cast<double>(records);
    const double hostExport = static_cast<double>(times.exportNs - times.callbackNs);
    const double driverOwn = static_cast<double>(times.pagePassNs) - hostExport;
    state.counters["page_pass_us_per_record"] = static_cast<double>(times.pagePassNs) / perRecord / 1000.0;
    state.counters["host_export_us_per_record"] = hostExport / perRecord / 1000.0;
    state.counters["driver_us_per_record"] = driverOwn / perRecord / 1000.0;
    state.counters["answers_us_per_record"] = static_cast<double>(times.answerNs) / perRecord / 1000.0;
    const double share = hostExport > 0 ? driverOwn / hostExport : 0.0;
    state.counters["driver_share"] = share;
    char label[128];
    std::snprintf(label, sizeof label, "driver's own work %.0f%% of host export (goal <= 10%%), peers' answers %.0f%%",
                  share * 100.0, hostExport > 0 ? static_cast<double>(times.answerNs) / hostExport * 100.0 : 0.0);
    state.SetLabel(label);
}
BENCHMARK(BM_PagePassPerPostcardRecord)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(10);

// The lookup every picture candidate makes, against a table of that many
// pictures of distinct sources (one of them the one looked for).
void BM_PictureLookup(benchmark::State& state) {
    const int64_t pictures = state.range(0);
    std::vector<std::string> sources;
    sources.reserve(static_cast<size_t>(pictures));
    for (int64_t i = 0; i < pictures; ++i) sources.push_back("/pictures/photo" + std::to_string(i) + ".jpg");
    vespren::PictureTable table;
    for (std::string& source : sources) {
        vespren::PictureEntry entry;
        entry.sourcePath = source.data();  // the table only reads it here
        entry.contentIndex = 1;
        table.Append(entry);
    }
    const std::string wanted = sources[sources.size() / 2];
    int64_t found = 0;
    for (auto _ : state) {
        const std::vector<int32_t>* hits = table.Find(wanted, 1);
        found += hits != nullptr ? static_cast<int64_t>(hits->size()) : 0;
        benchmark::DoNotOptimize(hits);
    }
    table.Clear();
    state.counters["lookups_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                              benchmark::Counter::kIsRate);
    if (found != state.iterations()) state.SkipWithError("the picture was not found");
}
BENCHMARK(BM_PictureLookup)->Arg(100)->Arg(10'000);

}  // namespace
