// The page pass per postcard record: a whole job through the merge
// plug-in's stand-in, the postcard with its logo, a photo per record and a
// text frame, exported as EPS elements by the host's pipeline.
//
// Reported per record: the page pass in all, the host's own export work
// (the host's export time without the plug-in callbacks it counts), and the
// driver's own work: the rest of the pass plus its hooks' and handler's
// time. The rest includes the answers of the merge plug-in's stand-in to
// 543, 575 and 587 and of Plenwise to 574, which run inside the pass; their
// share is reported on its own (answers_us_per_record), and so is the time of
// the driver's hooks that the export calls (hooks_us_per_record). The label
// gives the shares of the host's export work in per cent, as information:
// no goal is set on them (against this host's small export the protocol's
// own messages and the export's hooks already come to about a tenth).
//
// The pass is timed by the thread's CPU clock (page_pass_cpu_us_per_record).
// Its parts are counted on the wall clock by the driver and the host, so the
// shares are taken from the run that other work on the machine held up
// least: the one whose pass took the least wall time per CPU time
// (wall_per_cpu, 1.0 when nothing else ran).
//
// The second case shows picture lookups staying flat as the job's picture
// table grows to 10,000 entries.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/tick_clock.h"

#include "host/host_runtime.h"
#include "job/job_tables.h"
#include "page_pass/element_decisions.h"
#include "support/postcard_job.h"
#include "support/temp_folder.h"
#include "whole_job.h"

namespace {

constexpr int32_t kMaxIdleSlices = 1'000'000;

std::string WriteJobFiles(const vdptest::TempFolder& folder, int64_t records) {
    if (!vdptest::PreparePostcardJob(folder.path(), static_cast<int>(records))) return {};
    const std::string job = folder / "job.json";
    std::ofstream out(job, std::ios::binary);
    out << "{\"document\": \"postcard_merge.json\", \"data\": \"postcard_data.csv\", \"pageSetsPerBatch\": 100,"
           " \"options\": {\"pageSetsPerJob\": 500}, \"pictureFields\": {\"34\": \"Photo\"}}";
    return job;
}

struct JobTimes {
    uint64_t pagePassNs = 0;
    uint64_t pagePassCpuNs = 0;
    uint64_t answerNs = 0;
    uint64_t exportNs = 0;
    uint64_t callbackNs = 0;
};

bool RunOneJob(const std::string& jobFile, benchmark::State& state, JobTimes& times) {
    state.PauseTiming();
    bool ended = false;
    {
        wholejob::JobRun run;
        std::string error;
        if (!run.Load(jobFile, &error)) {
            state.SkipWithError(("the job could not be loaded: " + error).c_str());
            state.ResumeTiming();
            return false;
        }
        const vespren::PagePassTotals before = vespren::PagePassTotal();
        state.ResumeTiming();
        if (!run.Start(&error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        run.RunUntilIdle(kMaxIdleSlices);
        state.PauseTiming();
        ended = run.EndedNormally();
        const host::ExportCounters& counters = run.ExportCounters();
        times.pagePassNs = vespren::PagePassTotal().nanoseconds - before.nanoseconds;
        times.pagePassCpuNs = vespren::PagePassTotal().cpuNanoseconds - before.cpuNanoseconds;
        times.answerNs = vespren::PagePassTotal().answerNanoseconds - before.answerNanoseconds;
        times.exportNs = counters.exportNanoseconds;
        times.callbackNs = counters.callbackNanoseconds;
    }  // the host is released outside the timed part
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
    // On a shared machine other work lands in some runs; the least disturbed
    // one (the least wall time per CPU time) gives the shares, so its parts
    // stay consistent with one another. The CPU time per record is the median.
    std::vector<JobTimes> runs;
    // The answers' and hooks' shares are timed only while asked for.
    const bool wasTiming = host::SetSpanTiming(true);
    for (auto _ : state) {
        JobTimes times;
        if (!RunOneJob(jobFile, state, times)) break;
        runs.push_back(times);
    }
    host::SetSpanTiming(wasTiming);
    if (runs.empty()) return;
    const auto wallPerCpu = [](const JobTimes& t) {
        return t.pagePassCpuNs > 0 ? static_cast<double>(t.pagePassNs) / static_cast<double>(t.pagePassCpuNs) : 1e9;
    };
    const JobTimes times = *std::min_element(runs.begin(), runs.end(), [&](const JobTimes& a, const JobTimes& b) {
        return wallPerCpu(a) < wallPerCpu(b);
    });
    std::vector<double> cpuPerRecord;
    for (const JobTimes& t : runs) cpuPerRecord.push_back(static_cast<double>(t.pagePassCpuNs));
    std::sort(cpuPerRecord.begin(), cpuPerRecord.end());
    const double perRecord = static_cast<double>(records);
    const double hostExport = static_cast<double>(times.exportNs - times.callbackNs);
    const double driverOwn = static_cast<double>(times.pagePassNs) - hostExport;
    state.counters["page_pass_cpu_us_per_record"] = cpuPerRecord[cpuPerRecord.size() / 2] / perRecord / 1000.0;
    state.counters["page_pass_cpu_us_min"] = cpuPerRecord.front() / perRecord / 1000.0;
    state.counters["page_pass_cpu_us_max"] = cpuPerRecord.back() / perRecord / 1000.0;
    state.counters["wall_per_cpu"] = wallPerCpu(times);
    state.counters["page_pass_us_per_record"] = static_cast<double>(times.pagePassNs) / perRecord / 1000.0;
    state.counters["host_export_us_per_record"] = hostExport / perRecord / 1000.0;
    state.counters["driver_us_per_record"] = driverOwn / perRecord / 1000.0;
    state.counters["answers_us_per_record"] = static_cast<double>(times.answerNs) / perRecord / 1000.0;
    state.counters["hooks_us_per_record"] = static_cast<double>(times.callbackNs) / perRecord / 1000.0;
    const double share = hostExport > 0 ? driverOwn / hostExport : 0.0;
    state.counters["driver_share"] = share;
    const auto percentOfExport = [&](uint64_t ns) {
        return hostExport > 0 ? static_cast<double>(ns) / hostExport * 100.0 : 0.0;
    };
    char label[160];
    std::snprintf(label, sizeof label,
                  "of the host's export work: driver's own %.0f%%, peers' answers %.0f%%, hooks %.0f%% (information)",
                  share * 100.0, percentOfExport(times.answerNs), percentOfExport(times.callbackNs));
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
