// One export from the chosen pages to the target file: the pipeline both
// export commands share.
#pragma once

#include <chrono>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../documents/document_database.h"
#include "host/command.h"

namespace host::exp {

struct Bleeds {
    double top = 0, bottom = 0, inside = 0, outside = 0;
    bool use = false;  // the preferences' bleed switch
};

// What the command hands on, borrowed from it for the export.
struct ExportJob {
    doc::DocumentDatabase* db = nullptr;
    std::span<const UID> pages;  // in output order, as the command or preferences chose
    std::string_view target;     // file path
    bool pdf = false;
    Bleeds bleeds;
};

// Runs the strategies, print-setup hooks and drawing, and writes the file:
// an EPS under a free name in place (removed again when it fails), anything
// else through a temporary one that is renamed only on success. Failures
// raise an error alert with the reason; the result is kSuccess or kFailure.
ErrorCode RunExport(const ExportJob& job);

// Adds the wall time of one export command, from its first reading of its
// data to its result, to the host's export counters. Both commands hold one
// for the whole of their Do.
class ExportCommandTimer {
public:
    ExportCommandTimer();
    ~ExportCommandTimer();
    ExportCommandTimer(const ExportCommandTimer&) = delete;
    ExportCommandTimer& operator=(const ExportCommandTimer&) = delete;

private:
    std::chrono::steady_clock::time_point start_;
};

}  // namespace host::exp
