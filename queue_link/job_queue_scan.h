// What the hot folder holds for the watcher: the job files it may take this
// tick, and the memory that makes the choice safe from tick to tick.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/id_file.h"

struct JobCandidate {
    host::IDFile file;
    std::string name;  // UTF-8
    bool dateReadable = false;
    uint32_t date = 0;  // modification date, seconds
};

// True when both dates can be read and a's is strictly earlier.
bool IsOlderFile(const JobCandidate& a, const JobCandidate& b);
// The oldest candidate: the first listed one, replaced only by a strictly
// older one (equal dates keep the one listed first). `candidates` not empty.
size_t PickOldest(const std::vector<JobCandidate>& candidates);

class JobQueueScan {
public:
    // The mapped files of `folder`, in listing order, that can be taken now:
    // nothing locks a file being written, so a file is ready only once its
    // size and modification time are what the previous scan saw and, where
    // the file system can tell, no writer holds it open. Names that
    // cannot be handled are passed over (and reported once). Empty when the
    // listing cannot be read.
    std::vector<JobCandidate> ReadyJobs(const host::IDFile& folder);

    // Reasons a file could not be taken; each is logged once per file.
    enum Blocked : unsigned { kCannotOpen = 1, kCannotMove = 2 };
    // True the first time `path` is blocked for `reason`.
    bool NoteBlocked(const std::string& path, Blocked reason);
    bool IsBlocked(const std::string& path, Blocked reason) const;
    void ClearBlocked(const std::string& path) { blocked_.erase(path); }

    void Reset();

private:
    struct Observation {
        uintmax_t size;
        int64_t modifiedNs;
        friend bool operator==(const Observation&, const Observation&) = default;
    };
    std::map<std::string, Observation> seen_;
    std::map<std::string, unsigned> blocked_;
    std::set<std::string> badNamesReported_;
};
