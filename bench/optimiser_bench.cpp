// The optimiser's page runs on one page of 1,000 to 100,000 items, in three
// layouts: every item static; static and variable items side by side; and
// every static item covered by a variable one (the run's boundary, half the
// page held back for a second pass). The page is built as the optimiser's
// pass meets it: the optimiser's layer made and every item moved onto it, so
// the runs make their frames and records and the replaced items are deleted
// (a run is counted per export; none made is an error). The run files are
// not written: the exporter only counts, and its time is reported apart.
// Each iteration, on that same page, first collects the page's items once
// (the step every page pays, whose back-to-front sort is the host's; it also
// clears the items' states, so the runs' own collection after it costs no
// more), then times the page runs; the counters give the runs per item, the
// collection per item, what the runs add beyond it, and the runs as a ratio
// of the collection, so the figures hold across machines.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "common/export_settings.h"
#include "common/path_block.h"
#include "common/registration.h"
#include "document/document_pass.h"
#include "host/document.h"
#include "host/host_ids.h"
#include "host/layer.h"
#include "host/session.h"
#include "kvn/merge_control.h"
#include "plugin_resources.h"
#include "run/export_run.h"
#include "run/page_runs.h"
#include "run/run_state.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace {

enum class Layout { kAllStatic, kAlternating, kVariablesOverRun };

// Parts are timed by the thread's CPU time: on a shared machine wall time
// swings more than the parts differ.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

int64_t gExports = 0;
double gExportSeconds = 0;

void CountingExporter(host::IDocument*, const plenwise::PageIndexList*, const host::UIDList* items, const host::IDFile*,
                      int16_t, int16_t, int32_t, int16_t*) {
    const auto start = ThreadSeconds();
    ++gExports;
    benchmark::DoNotOptimize(items->Length());
    gExportSeconds += (ThreadSeconds() - start);
}

// N frames on a grid over the page; with kVariablesOverRun each static item
// is followed by a variable one over it.
std::string PageDocument(int64_t n, Layout layout) {
    const bool paired = layout == Layout::kVariablesOverRun;
    const int64_t cells = paired ? (n + 1) / 2 : n;
    const auto side = static_cast<int64_t>(std::ceil(std::sqrt(static_cast<double>(cells))));
    const double w = 612.0 / static_cast<double>(side);
    const double h = 792.0 / static_cast<double>(side);
    std::ostringstream items;
    items << "[";
    for (int64_t i = 0; i < n; ++i) {
        const int64_t cell = paired ? i / 2 : i;
        const double x = static_cast<double>(cell % side) * w;
        const double y = static_cast<double>(cell / side) * h;
        items << (i ? "," : "") << "{\"id\": " << 100 + i << ", \"class\": \"frame\", \"bounds\": [" << x << ", " << y
              << ", " << x + w * 0.8 << ", " << y + h * 0.8 << "]}";
    }
    items << "]";
    return R"({"format": "vdphost document", "version": 1, "name": "Bench.lyt", "pageSize": [612, 792],
               "swatches": ["None"], "layers": [{"id": 10, "name": "L"}],
               "spreads": [{"id": 20, "pages": [{"id": 21}], "layers": [{"id": 30, "layer": "L", "items": )" +
           items.str() + "}]}]}";
}

void BM_OptimisePageRuns(benchmark::State& state, Layout layout) {
    const int64_t n = state.range(0);
    vdptest::TempFolder folder;
    const std::string path = folder / "Bench.lyt";
    {
        std::ofstream(path) << PageDocument(n, layout);
    }
    plenwise::RunState() = plenwise::OptimiserRunState{};
    JobExportOptions() = ExportOptions{};
    plenwise::SetRunExporter(&CountingExporter);
    gExports = 0;
    gExportSeconds = 0;
    double collectSeconds = 0;
    double runSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto host = std::make_unique<vdptest::TestHost>(
            vdptest::TestHostOptions{.plugIns = {vdptest::kMemoryPlugIn, "KVN Merge.so"},
                                     .inProcessPlugIns = {ThisPlugInObject(plenwise::Resources())}});
        host::InterfacePtr<kvn::IKVNMergeControl> merge(host::GetExecutionContextSession(),
                                                        kvn::IID_IKVNMERGECONTROL);
        const host::UIDRef document = (*host)->OpenDocument(path);
        if (layout != Layout::kAllStatic) {
            // Every second item is variable: beside its static neighbour, or over it.
            for (int64_t i = 1; i < n; i += 2) merge->SetItemVariable(host::UID{static_cast<uint32_t>(100 + i)}, true);
        }
        host::InterfacePtr<host::IDocument> doc(document, host::IID_IDOCUMENT);
        plenwise::RunState().abortFlag = 0;
        plenwise::RunState().runFileCounter = 1;
        plenwise::ComputeDocumentBaseName(doc.get());
        host::UIDRef layer = host::kInvalidUIDRef;
        if (plenwise::CreateOptimiserLayer(doc.get(), &layer) != 0 || plenwise::MoveItemsToLayer(doc.get(), 1, layer) != 0) {
            state.SkipWithError("the optimiser's layer could not be made");
            break;
        }
        state.ResumeTiming();

        auto start = ThreadSeconds();
        host::UIDList items;
        plenwise::CollectLayerPageItems(doc.get(), 0, layer, items);
        collectSeconds += (ThreadSeconds() - start);
        start = ThreadSeconds();
        plenwise::OptimisePageRuns(doc.get(), 1, layer);
        runSeconds += (ThreadSeconds() - start);

        state.PauseTiming();
        FreePath(&plenwise::RunState().runFilePath);
        doc.reset();
        merge.reset();
        host.reset();
        state.ResumeTiming();
    }
    if (gExports == 0) {
        state.SkipWithError("the page runs made no run");
        plenwise::SetRunExporter(nullptr);
        return;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["us_per_item"] = (runSeconds - gExportSeconds) / iterations / static_cast<double>(n) * 1e6;
    state.counters["collect_us_per_item"] = collectSeconds / iterations / static_cast<double>(n) * 1e6;
    // The page runs collect the page themselves; what they add beyond that
    // (the run rule, the frames, the final delete) should stay flat per item.
    state.counters["own_us_per_item"] =
        (runSeconds - gExportSeconds - collectSeconds) / iterations / static_cast<double>(n) * 1e6;
    state.counters["export_us"] = gExportSeconds / iterations * 1e6;
    state.counters["runs"] = static_cast<double>(gExports) / iterations;
    state.counters["ratio_to_collect"] = collectSeconds > 0 ? (runSeconds - gExportSeconds) / collectSeconds : 0;
    plenwise::SetRunExporter(nullptr);
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_OptimisePageRuns, AllStatic, Layout::kAllStatic)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_OptimisePageRuns, Alternating, Layout::kAlternating)->Apply(Sizes);
BENCHMARK_CAPTURE(BM_OptimisePageRuns, VariablesOverRun, Layout::kVariablesOverRun)->Apply(Sizes);

}  // namespace
