/*
 * Lists the hot folder at each scan and keeps three memories between scans. These are the size and
 * modification time of each mapped file, the reasons each file was blocked, and the names that
 * could not be read as text. A file becomes ready only when a scan sees it unchanged from the
 * previous one, so every complete scan replaces the observations. Blocked entries for paths no
 * longer listed are dropped. The watcher chooses among ready files with PickOldest and records
 * failures through NoteBlocked, IsBlocked and ClearBlocked.
 */
#include "job_queue_scan.h"

#include <boost/filesystem.hpp>

#include <chrono>
#include <filesystem>

#include "activity_log.h"
#include "common/text_conversion.h"
#include "host/file_utils.h"
#include "job_extension.h"
#include "wide_text.h"
#include "writer_check.h"

namespace {

// A name as the log can show it: every byte outside printable ASCII becomes "?".
std::string Printable(const std::string& raw) {
    std::string out;
    for (unsigned char c : raw) out += c < 0x80 && c >= 0x20 ? static_cast<char>(c) : '?';
    return out;
}

// The listing's name as UTF-8 text through its wide form; false when the name
// is not a text at all.
bool NameText(const std::string& raw, std::string& name) {
    std::u16string wide;
    // Both conversions must succeed; the round-tripped text is what the job's path and name are
    // built from.
    return UTF8ToWide(raw, wide) && WideToUTF8(wide, name);
}

}  // namespace

bool IsOlderFile(const JobCandidate& a, const JobCandidate& b) {
    // When either date is unreadable, the result is false, so neither file counts as older than
    // the other.
    return a.dateReadable && b.dateReadable && a.date < b.date;
}

size_t PickOldest(const std::vector<JobCandidate>& candidates) {
    size_t chosen = 0;
    // Dates 30, 10, 10 give index 1, and the later 10 does not replace it because the test is
    // strict; a file with an unreadable date is chosen only when it is listed first.
    for (size_t i = 1; i < candidates.size(); ++i)
        if (IsOlderFile(candidates[i], candidates[chosen])) chosen = i;
    return chosen;
}

std::vector<JobCandidate> JobQueueScan::ReadyJobs(const host::IDFile& folder) {
    namespace bfs = boost::filesystem;
    std::vector<JobCandidate> ready;
    std::map<std::string, Observation> seenNow;
    std::set<std::string> listed;
    std::set<std::string> badNow;

    boost::system::error_code ec;
    bfs::directory_iterator it(bfs::path(folder.GetPath()), ec);
    // An unreadable folder gives no jobs and leaves all three memories as they were.
    if (ec) return ready;
    for (; it != bfs::directory_iterator(); it.increment(ec)) {
        // An error part-way through the listing also returns nothing before the memories are
        // replaced, so a partial listing never resets what was seen.
        if (ec) return {};
        const bfs::file_status status = it->status(ec);
        // An entry whose status cannot be read is left out of both the observations and the listed
        // paths for this scan.
        if (ec) continue;
        if (bfs::is_directory(status)) continue;
        const std::string raw = it->path().filename().string();
        std::string name;
        if (!NameText(raw, name)) {
            // Reported only if the name was not already unreadable in the previous scan, so a name
            // that leaves the folder and returns is reported again.
            if (badNamesReported_.count(raw) == 0)
                WriteLogCut("Job file name cannot be read as text; passed over: " + Printable(raw));
            badNow.insert(raw);
            continue;
        }
        // Unmapped files are neither observed nor listed, so any blocked entry for them is
        // dropped.
        if (!IsMappedExtension(JobFileExtension(name))) continue;

        JobCandidate job;
        job.file = folder;
        host::FileUtils::AppendPath(&job.file, host::PMString(name));
        job.name = name;
        // The host date used for picking is read apart from the std::filesystem size and time used
        // for the readiness test.
        job.dateReadable = host::FileUtils::GetModificationDate(job.file, &job.date);
        listed.insert(job.file.GetPath());

        std::error_code fec;
        const std::filesystem::path path(job.file.GetPath());
        const uintmax_t size = std::filesystem::file_size(path, fec);
        // A file whose size or time cannot be read stays listed, so its blocked reasons survive,
        // but it leaves the observations and must rest for another scan.
        if (fec) continue;
        const auto modified = std::filesystem::last_write_time(path, fec);
        if (fec) continue;
        const Observation now{size, static_cast<int64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                          modified.time_since_epoch())
                                          .count())};
        // Recorded before the readiness test, so the first scan that sees a file only starts its
        // wait.
        seenNow.emplace(job.file.GetPath(), now);
        const auto before = seen_.find(job.file.GetPath());
        // A file at rest for a tick may still be held by a writer that
        // paused; where the file system can tell, such a file waits.
        if (before != seen_.end() && before->second == now && WriterHoldsFile(job.file.GetPath()) != WriterState::kHeld)
            ready.push_back(std::move(job));
    }
    seen_ = std::move(seenNow);
    badNamesReported_ = std::move(badNow);
    // Files that left the folder start afresh should they come back.
    std::erase_if(blocked_, [&](const auto& entry) { return listed.count(entry.first) == 0; });
    return ready;
}

bool JobQueueScan::NoteBlocked(const std::string& path, Blocked reason) {
    // operator[] creates a zero entry for a new path, so noting kCannotOpen and then kCannotMove
    // returns true twice, and repeating either returns false.
    unsigned& reasons = blocked_[path];
    const bool first = (reasons & reason) == 0;
    reasons |= reason;
    return first;
}

bool JobQueueScan::IsBlocked(const std::string& path, Blocked reason) const {
    const auto it = blocked_.find(path);
    return it != blocked_.end() && (it->second & reason) != 0;
}

void JobQueueScan::Reset() {
    seen_.clear();
    blocked_.clear();
    badNamesReported_.clear();
}
