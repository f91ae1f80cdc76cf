// The demo's whole job from its start message to its delivered containers:
// per record the merge, the optimiser's run, the page pass with its element
// exports (the photo and the address text), and per 250 records the job
// file, its zip container and its delivery to a folder. The host runs on a
// virtual clock, so the driver's idle waits (50 ms between passes) take no
// real time; they are reported apart as virtual milliseconds per job.
//
// Beside the job, in the same run and on the same file system as its work
// folder (the merge's work folder in the temporary folder, where the
// element files are exported, renamed, read into the job file and deleted),
// its floor: the bare file work each record needs. A postcard record makes
// one element file (its variable part; the photos' elements are made once per
// job file and reused); the floor makes a file of a job file's bytes per
// record, writes it, renames it, reads it back and deletes it. The job's time
// per record and its multiple of the floor's (floor_multiple) are reported on
// disk (/tmp) and on tmpfs (/dev/shm): TMPDIR points the job's work folder,
// its job folder and the floor there. Both are timed by the process's CPU
// time (the file system's work is the calling thread's; wall time on a shared
// machine swings with other work), and alternate, so that each job is
// compared with the floor measured beside it; the median of the pairs is
// reported with their range.
//
// Beside them, the plug-ins' own share of a record's time: the driver's page
// pass without the host's export work and without the other plug-ins'
// answers to its messages (plugins_own_us_per_record), as a part of the
// job's wall time per record (plugins_own_share). These are information, not
// goals: most of a record's time is the host's and the merge's, and here
// those are the stand-ins, which never ship; a goal on the whole job would
// time them. The plug-ins' own speed goals are the page-pass, job-file,
// deflate, optimiser and page-items benchmarks (bench/README).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/host_runtime.h"
#include "host/tick_clock.h"
#include "page_pass/element_decisions.h"
#include "spread.h"
#include "whole_job.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kMaxIdleSlices = 1'000'000;
constexpr int kElementFilesPerRecord = 1;
// Job/floor pairs per figure.
constexpr int kPairs = 11;

double ProcessSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A folder of its own under `parent`, removed with everything in it.
class WorkFolder {
public:
    explicit WorkFolder(const std::string& parent) {
        std::string pattern = parent + "/vdp_job_bench.XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~WorkFolder() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

double WallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// What one job's run took besides its CPU seconds.
struct JobParts {
    int64_t virtualMs = 0;   // the idle time given
    double wallSeconds = 0;  // the job on the wall clock
    // The plug-ins' own work on the wall clock: the page pass without the
    // host's export work (the export less the plug-ins' callbacks in it) and
    // without the answers of other plug-ins to the pass's messages.
    double pluginsOwnSeconds = 0;
};

// One job on a fresh host; its CPU seconds (load and release not counted),
// or -1 when it did not end normally.
double RunOneJob(const std::string& jobFile, benchmark::State& state, JobParts* parts) {
    state.PauseTiming();
    double seconds = -1;
    {
        wholejob::JobRun run;
        std::string error;
        if (!run.Load(jobFile, &error)) {
            state.SkipWithError(("the job could not be loaded: " + error).c_str());
            state.ResumeTiming();
            return -1;
        }
        const vespren::PagePassTotals before = vespren::PagePassTotal();
        state.ResumeTiming();
        const double start = ProcessSeconds();
        const double wallStart = WallSeconds();
        if (!run.Start(&error)) {
            state.SkipWithError(error.c_str());
            return -1;
        }
        parts->virtualMs = run.RunUntilIdle(kMaxIdleSlices);
        seconds = ProcessSeconds() - start;
        parts->wallSeconds = WallSeconds() - wallStart;
        state.PauseTiming();
        const vespren::PagePassTotals& after = vespren::PagePassTotal();
        const host::ExportCounters& counters = run.ExportCounters();
        const double hostExportNs =
            static_cast<double>(counters.exportNanoseconds) - static_cast<double>(counters.callbackNanoseconds);
        const double ownNs = static_cast<double>(after.nanoseconds - before.nanoseconds) - hostExportNs -
                             static_cast<double>(after.answerNanoseconds - before.answerNanoseconds);
        parts->pluginsOwnSeconds = std::max(0.0, ownNs) * 1e-9;
        if (parts->virtualMs < 0 || !run.EndedNormally()) seconds = -1;
    }  // the host is released outside the timed part
    state.ResumeTiming();
    if (seconds < 0) state.SkipWithError("the job did not end normally");
    return seconds;
}

// The uncompressed size of the first entry of the first zip container in
// `folder` (its central directory's record), or 0.
uint64_t FirstEntrySize(const std::string& folder) {
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, error)) {
        if (e.path().extension() != ".zip") continue;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const size_t at = zip.find(std::string("PK\x01\x02", 4));
        if (at == std::string::npos || at + 28 > zip.size()) return 0;
        uint32_t size = 0;
        std::memcpy(&size, zip.data() + at + 24, 4);  // little-endian, as the format
        return size;
    }
    return 0;
}

// The floor: per record, its element files of `bytes` each made, written,
// renamed, read back and deleted in `folder`. CPU seconds for `records` records.
double FloorSeconds(const std::string& folder, int64_t records, size_t bytes) {
    records *= kElementFilesPerRecord;
    std::vector<char> data(bytes, 'e');
    std::vector<char> back(bytes);
    const std::string made = folder + "/floor_element.tmp";
    const std::string named = folder + "/floor_element.eps";
    const double start = ProcessSeconds();
    for (int64_t i = 0; i < records; ++i) {
        int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return -1;
        const bool written = ::write(fd, data.data(), bytes) == static_cast<ssize_t>(bytes);
        ::close(fd);
        if (!written || ::rename(made.c_str(), named.c_str()) != 0) return -1;
        fd = ::open(named.c_str(), O_RDONLY);
        if (fd < 0) return -1;
        const bool read = ::read(fd, back.data(), bytes) == static_cast<ssize_t>(bytes);
        ::close(fd);
        if (!read || ::unlink(named.c_str()) != 0) return -1;
    }
    return ProcessSeconds() - start;
}

// Points the temporary folder (and with it the merge's work folder) at
// `folder` while it lives.
class TemporaryFolderAt {
public:
    explicit TemporaryFolderAt(const std::string& folder) {
        if (const char* old = std::getenv("TMPDIR")) old_ = old, hadOld_ = true;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderAt() {
        if (hadOld_)
            ::setenv("TMPDIR", old_.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

void BM_DemoJob(benchmark::State& state, const std::string& parent) {
    const int64_t records = state.range(0);
    const TemporaryFolderAt temporary(parent);
    WorkFolder folder(parent);
    const std::string jobFile = folder.path().empty() ? std::string() : wholejob::WriteJobFiles(folder.path(), records);
    if (jobFile.empty()) {
        state.SkipWithError("the demo's job could not be written");
        return;
    }
    std::vector<double> jobPerRecord;
    std::vector<double> multiples;
    std::vector<double> ownPerRecord;
    std::vector<double> ownShares;
    double floorPerRecord = 0;
    int64_t virtualMs = 0;
    size_t elementBytes = 0;
    // The callbacks' and answers' times are counted only while asked for.
    const bool wasTiming = host::SetSpanTiming(true);
    for (auto _ : state) {
        JobParts parts;
        const double seconds = RunOneJob(jobFile, state, &parts);
        if (seconds < 0) break;
        virtualMs += parts.virtualMs;
        ownPerRecord.push_back(parts.pluginsOwnSeconds / static_cast<double>(records));
        if (parts.wallSeconds > 0) ownShares.push_back(parts.pluginsOwnSeconds / parts.wallSeconds);
        state.PauseTiming();
        // The element's size: a job file's bytes per element file.
        if (elementBytes == 0)
            elementBytes = static_cast<size_t>(FirstEntrySize(folder.path() + "/delivered") /
                                               static_cast<uint64_t>(std::min(records, wholejob::kRecordsPerJobFile) *
                                                                     kElementFilesPerRecord));
        std::error_code ignored;
        fs::remove_all(folder.path() + "/delivered", ignored);
        fs::create_directories(folder.path() + "/delivered", ignored);
        fs::remove_all(folder.path() + "/out", ignored);
        fs::create_directories(folder.path() + "/out", ignored);
        const double floor = elementBytes > 0 ? FloorSeconds(folder.path() + "/out", records, elementBytes) : -1;
        state.ResumeTiming();
        if (floor <= 0) {
            state.SkipWithError("the floor could not be measured");
            break;
        }
        jobPerRecord.push_back(seconds / static_cast<double>(records));
        floorPerRecord = floor / static_cast<double>(records);
        multiples.push_back(seconds / floor);
    }
    host::SetSpanTiming(wasTiming);
    if (multiples.empty()) return;
    state.SetItemsProcessed(state.iterations() * records);
    const double perRecord = Median(jobPerRecord);
    state.counters["records_per_cpu_second"] = 1.0 / perRecord;
    state.counters["job_us_per_record"] = perRecord * 1e6;
    state.counters["floor_us_per_record"] = floorPerRecord * 1e6;
    state.counters["element_bytes"] = static_cast<double>(elementBytes);
    state.counters["floor_multiple"] = Median(multiples);
    state.counters["plugins_own_us_per_record"] = Median(ownPerRecord) * 1e6;
    const double ownShare = ownShares.empty() ? 0.0 : Median(ownShares);
    state.counters["plugins_own_share"] = ownShare;
    state.counters["idle_virtual_ms_per_job"] =
        benchmark::Counter(static_cast<double>(virtualMs), benchmark::Counter::kAvgIterations);
    const auto [low, high] = std::minmax_element(multiples.begin(), multiples.end());
    char label[200];
    std::snprintf(label, sizeof label,
                  "%s: job %.1f x floor per record [%.1f..%.1f over %zu pairs], plug-ins' own %.0f%% of a record "
                  "(information)",
                  parent.c_str(), Median(multiples), *low, *high, multiples.size(), ownShare * 100.0);
    state.SetLabel(label);
}

// On disk (the system's temporary folder) and on tmpfs.
BENCHMARK_CAPTURE(BM_DemoJob, disk, std::string("/tmp"))
    ->Arg(1000)
    ->Iterations(kPairs)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DemoJob, tmpfs, std::string("/dev/shm"))
    ->Arg(1000)
    ->Iterations(kPairs)
    ->Unit(benchmark::kMillisecond);

}  // namespace
