// Writing a job file with inline elements against appending the same files
// into one file with a plain read/write loop, in the same run: the job file
// should move at least half the bytes per second that the plain copy moves.
// Per-element costs (definition lines, opening and sizing each file) count
// in; remaking the element files that the writer deletes does not. The plain
// copy reads the very files the job file then takes in, before the writer
// deletes them, so both move the same bytes.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "common/export_settings.h"
#include "common/hooks_active.h"
#include "common/path_block.h"
#include "common/pstring.h"
#include "common/registration.h"
#include "driver_run_state.h"
#include "job/driver_job.h"
#include "job/job_holdings.h"
#include "job/job_tables.h"
#include "job_file/job_file.h"
#include "plugin_resources.h"
#include "settings/driver_settings.h"
#include "support/temp_folder.h"
#include "support/test_host.h"
#include "work_files/element_names.h"

namespace {

using Clock = std::chrono::steady_clock;

// Element sizes from 4 KiB to 4 MiB; every third one is a picture placed on
// two pages (a shared element, defined once).
const std::vector<size_t> kElementBytes = {4 << 10,  4 << 10,  16 << 10,  16 << 10, 64 << 10,
                                           64 << 10, 256 << 10, 256 << 10, 1 << 20,  4 << 20,
                                           4 << 10,  4 << 10,  4 << 10,  4 << 10,  16 << 10};
constexpr size_t kPlainCopyBuffer = 1 << 20;

struct Element {
    std::string path;
    size_t bytes;
    bool shared;
};

void WriteElement(const Element& e) {
    static const std::string pattern(4 << 20, 'e');
    std::ofstream(e.path, std::ios::binary).write(pattern.data(), static_cast<std::streamsize>(e.bytes));
}

void SetUpJob(const std::string& folder) {
    vespren::DriverJob& job = vespren::Job();
    job.automated = 1;
    vespren::StoreJobName(job.jobName, "Bench");
    SetPath(&job.baseFolder, folder.c_str());
    SetPath(&job.elementFolder, folder.c_str());
    std::strcpy(job.documentName, "Bench.lyt");
    job.jobFileFirstRecord = 1;
    job.nextOutputRecord = 2;
    job.jobCount = 1;
    job.paperWidth = 612 << 16;
    job.paperHeight = 792 << 16;
    job.pageWidth = 432 << 16;
    job.pageHeight = 288 << 16;
    std::memcpy(job.lineEnd, "\n", 2);
    vespren::Settings().vps.elementTypeIndex = 2;  // inline
}

// The tables of one job file: pages of two placements each; shared pictures
// placed on two pages.
void FillTables(const std::vector<Element>& elements) {
    vespren::ReleasePictureTable(false);
    for (size_t i = 0; i < elements.size(); ++i) {
        int32_t page = -1;
        vespren::AddPageEntry(0, static_cast<int32_t>(i), static_cast<int32_t>(i), 0, 0, 1, 1, &page);
        int32_t picture = -1;
        if (elements[i].shared) {
            vespren::PictureEntry entry;
            SetPath(&entry.elementPath, elements[i].path.c_str());
            entry.useCount = 2;
            vespren::Pictures().entries.push_back(entry);
            picture = vespren::Pictures().Count() - 1;
            vespren::AddElementEntry(page, elements[i].path.c_str(), picture, nullptr, 0, 0);
        }
        vespren::AddElementEntry(page, elements[i].path.c_str(), picture, nullptr, 0, 0);
    }
}

// The plain copy: every element's bytes appended to one file; the bytes written.
size_t PlainAppend(const std::vector<Element>& elements, const std::string& target, std::vector<char>& buffer) {
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    size_t copied = 0;
    for (const Element& e : elements) {
        const int in = ::open(e.path.c_str(), O_RDONLY);
        ssize_t n = 0;
        while ((n = ::read(in, buffer.data(), buffer.size())) > 0)
            if (::write(out, buffer.data(), static_cast<size_t>(n)) == n) copied += static_cast<size_t>(n);
        ::close(in);
    }
    ::close(out);
    return copied;
}

void BM_JobFileAgainstPlainCopy(benchmark::State& state) {
    vespren::Job() = vespren::DriverJob{};
    vespren::RunFlags() = vespren::DriverRunFlags{};
    SetHooksActive(false);
    auto host = std::make_unique<vdptest::TestHost>(vdptest::TestHostOptions{
        .plugIns = {vdptest::kMemoryPlugIn}, .inProcessPlugIns = {ThisPlugInObject(vespren::Resources())}});
    vespren::DefaultPrefs();
    vdptest::TempFolder folder;
    SetUpJob(folder.path() + "/");
    ExportOptions& bleeds = JobExportOptions();
    bleeds.bleedTop = bleeds.bleedLeft = bleeds.bleedBottom = bleeds.bleedRight = 9 << 16;

    std::vector<Element> elements;
    size_t totalBytes = 0;
    for (size_t i = 0; i < kElementBytes.size(); ++i) {
        elements.push_back({folder / ("Bench_E" + std::to_string(i) + ".eps"), kElementBytes[i], i % 3 == 0});
        totalBytes += kElementBytes[i];
    }
    const std::string jobFile = folder / "Bench_1-1.vps";
    const std::string copyFile = folder / "plain.bin";
    std::vector<char> buffer(kPlainCopyBuffer);

    double jobSeconds = 0;
    double copySeconds = 0;
    for (auto _ : state) {
        for (const Element& e : elements) WriteElement(e);
        FillTables(elements);

        const Clock::time_point start = Clock::now();
        const size_t copiedBytes = PlainAppend(elements, copyFile, buffer);
        const Clock::time_point copied = Clock::now();
        const vespren::JobFileOutcome outcome = vespren::WriteVpsJob(jobFile.c_str(), "Bench_1-1.vps");
        const Clock::time_point written = Clock::now();

        if (copiedBytes != totalBytes) {
            state.SkipWithError("the plain copy did not copy every element's bytes");
            break;
        }
        if (outcome != vespren::JobFileOutcome::kWritten) {
            state.SkipWithError("the job file was not written");
            break;
        }
        const double seconds = std::chrono::duration<double>(written - copied).count();
        jobSeconds += seconds;
        copySeconds += std::chrono::duration<double>(copied - start).count();
        state.SetIterationTime(seconds);
    }
    const double bytes = static_cast<double>(totalBytes) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
    if (jobSeconds > 0 && copySeconds > 0) {
        state.counters["job_file_bytes_per_second"] = bytes / jobSeconds;
        state.counters["plain_copy_bytes_per_second"] = bytes / copySeconds;
        // The goal: at least 0.5.
        state.counters["ratio_to_plain_copy"] = copySeconds / jobSeconds;
    }

    vespren::ReleaseElementTable(false);
    vespren::ReleasePictureTable(false);
    vespren::ReleasePageTable();
    vespren::ReleaseAbandonedJob(vespren::Job());
    host.reset();
}
BENCHMARK(BM_JobFileAgainstPlainCopy)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
