// One page of many items through the whole job (`vdphost job`): a one-page
// template of N small frames packed in a corner of the page, every
// hundredth a text frame with a merge field laid over the frame behind it
// (so the optimiser's run has a boundary and its frame is sent back past
// nearly all of the page's items), merged for a few records. Each run is
// the host program in a process of its own; its CPU time (user and system,
// from the kernel's accounting of the child) is the measure, so other work
// on a shared machine does not count. The goal: the time per page item at
// 20,000 items at most twice that at 2,000, and the same from 20,000 to
// 100,000, i.e. a page's cost linear in its items.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "spread.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRecords = 4;
constexpr int kVariableEvery = 100;   // one item in a hundred is variable
constexpr int kRounds = 3;            // runs per size; the spread is theirs
constexpr double kGoalRatio = 2.0;    // per-item time, larger page over smaller
const std::vector<int64_t> kSizes = {2000, 20000, 100000};

// Per-item CPU microseconds of every run, by page size.
std::map<int64_t, std::vector<double>> gPerItemUs;

// The job's folder: the template, its data and the job description.
fs::path WriteJob(int64_t items) {
    const fs::path folder = fs::temp_directory_path() / ("vdp_page_items_" + std::to_string(::getpid()) + "_" +
                                                         std::to_string(items));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream doc(folder / "page.json", std::ios::binary);
    doc << R"({"format": "vdphost document", "version": 1, "name": "Page items.lyt", "pageSize": [432, 288],
  "swatches": ["None", "Paper", "Black", "Registration"], "layers": [{"id": 10, "name": "Art"}],
  "spreads": [{"id": 20, "pages": [{"id": 21, "bounds": [0, 0, 432, 288]}],
  "layers": [{"id": 22, "layer": "Art", "items": [)";
    // Rows of 200 frames 2 points apart; past 130 rows they wrap onto the
    // first ones, so a large page's items lie on top of each other.
    constexpr int kColumns = 200;
    uint32_t uid = 100;
    char item[256];
    for (int64_t i = 0; i < items; ++i) {
        const double x = 10 + static_cast<double>(i % kColumns) * 2.0;
        const double y = 10 + static_cast<double>(((i / kColumns) * 2) % 260);
        if (i % kVariableEvery == kVariableEvery - 1) {
            std::snprintf(item, sizeof item,
                          R"(%s{"id": %u, "class": "text", "bounds": [%g, %g, %g, %g], "column": %u, )"
                          R"("story": {"id": %u, "text": "\u00abName\u00bb"}})",
                          i ? ", " : "", uid, x - 1.5, y, x + 0.5, y + 1.5, uid + 1, uid + 2);
            uid += 3;
        } else {
            std::snprintf(item, sizeof item,
                          R"(%s{"id": %u, "class": "frame", "bounds": [%g, %g, %g, %g], "fill": "Black", )"
                          R"("stroke": "None"})",
                          i ? ", " : "", uid, x, y, x + 1.5, y + 1.5);
            uid += 1;
        }
        doc << item;
    }
    doc << "]}]}]}\n";
    std::ofstream csv(folder / "data.csv", std::ios::binary);
    csv << "Name\n";
    for (int r = 1; r <= kRecords; ++r) csv << "Person " << r << "\n";
    std::ofstream(folder / "job.json", std::ios::binary)
        << R"({"document": "page.json", "data": "data.csv", "pageSetsPerBatch": 100,
  "options": {"baseJobName": "Items", "jobFolder": "out"}})";
    return folder;
}

// Runs the job in a child process; its CPU seconds, or a negative number when it failed.
double RunJobCpuSeconds(const fs::path& folder) {
    fs::remove_all(folder / "out");
    const std::string job = (folder / "job.json").string();
    const std::string roaming = (folder / "roaming").string();
    const pid_t child = ::fork();
    if (child == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr) ::_exit(127);
        ::execl(VDPHOST_PROGRAM, VDPHOST_PROGRAM, "job", job.c_str(), "--roaming-folder", roaming.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child < 0) return -1;
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_OnePageJob(benchmark::State& state) {
    const int64_t items = state.range(0);
    const fs::path folder = WriteJob(items);
    for (auto _ : state) {
        const double cpu = RunJobCpuSeconds(folder);
        if (cpu < 0) {
            state.SkipWithError("vdphost job failed");
            break;
        }
        state.SetIterationTime(cpu);
        gPerItemUs[items].push_back(cpu * 1e6 / static_cast<double>(items));
    }
    state.counters["items"] = static_cast<double>(items);
    if (!gPerItemUs[items].empty()) state.counters["cpu_us_per_item"] = gPerItemUs[items].back();
    fs::remove_all(folder);
}
BENCHMARK(BM_OnePageJob)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(kRounds)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The ratio of the larger page's per-item time to the smaller's: the median
// over the rounds, with the least and the most any pairing of rounds gives.
void PrintRatio(int64_t small, int64_t large) {
    const std::vector<double>& a = gPerItemUs[small];
    const std::vector<double>& b = gPerItemUs[large];
    if (a.empty() || b.empty()) return;
    const double ratio = Median(b) / Median(a);
    const double least = *std::min_element(b.begin(), b.end()) / *std::max_element(a.begin(), a.end());
    const double most = *std::max_element(b.begin(), b.end()) / *std::min_element(a.begin(), a.end());
    std::printf("per-item CPU time, %lld items over %lld: %.2fx (spread %.2f-%.2f; %.1f us over %.1f us), goal <= %.1fx: %s\n",
                static_cast<long long>(large), static_cast<long long>(small), ratio, least, most, Median(b), Median(a),
                kGoalRatio, ratio <= kGoalRatio ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    PrintRatio(kSizes[0], kSizes[1]);
    PrintRatio(kSizes[1], kSizes[2]);
    return 0;
}
