// vdphost: the page-layout server stand-in. Loads the plug-ins of its
// Plug-Ins folder, starts them, runs the idle loop and shuts down; or, with
// `job JOB.json`, runs one merge job through the merge plug-in to its report;
// or, with `export DOC OUT`, exports a document's page as EPS or PDF.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "export_command.h"
#include "host/host_runtime.h"
#include "host/session.h"
#include "kvn/merge_control.h"

namespace {

host::Host* gHost = nullptr;
volatile std::sig_atomic_t gStopRequested = 0;
bool gJobMode = false;

// A job is not cut short: the signal asks the driver to cancel it, and the
// job then ends through its own end sequence.
void OnSignal(int) {
    gStopRequested = 1;
    if (gHost != nullptr && !gJobMode) gHost->RequestStop();
}

// Exit codes of `vdphost job`.
constexpr int kJobDone = 0;
constexpr int kJobFailed = 1;
constexpr int kUsage = 2;
constexpr int kJobCancelled = 3;
constexpr int kJobNotRun = 4;

// The report's errors section when the job had none.
constexpr const char* kNoErrorsLine = "\tNo errors.";

// Idle time between two status questions, and the longest a job may take
// (virtual time: the idle waits cost no real time).
constexpr uint64_t kStatusStepMs = 250;
constexpr uint64_t kLongestJobMs = 7ull * 24 * 3600 * 1000;

class ProgressDisplay {
public:
    explicit ProgressDisplay(bool quiet) : quiet_(quiet), terminal_(isatty(STDOUT_FILENO) != 0) {}

    void Show(const kvn::JobStatus& status) {
        if (quiet_) return;
        const int percent = std::clamp(status.percentComplete, 0, 100);
        if (terminal_) {
            constexpr int kWidth = 40;
            const int filled = percent * kWidth / 100;
            std::printf("\r[%s%s] %3d%%  page sets printed %d, omitted %d", std::string(filled, '#').c_str(),
                        std::string(kWidth - filled, '-').c_str(), percent, status.pageSetsPrinted,
                        status.pageSetsOmitted);
            open_ = true;
        } else if (percent != lastPercent_) {
            std::printf("progress: %d%% (page sets printed %d, omitted %d)\n", percent, status.pageSetsPrinted,
                        status.pageSetsOmitted);
        }
        lastPercent_ = percent;
        std::fflush(stdout);
    }
    void Finish() {
        if (open_) std::printf("\n");
        open_ = false;
    }

private:
    bool quiet_;
    bool terminal_;
    bool open_ = false;
    int lastPercent_ = -1;
};

// True when the job report (the last driver text) lists errors.
bool ReportHasErrors(const std::vector<std::string>& texts) {
    return !texts.empty() && texts.back().find(kNoErrorsLine) == std::string::npos;
}

bool HasEvent(const std::vector<int32_t>& events, int32_t kind) {
    return std::find(events.begin(), events.end(), kind) != events.end();
}

// Runs the job of `jobFile` on a started host; the exit code.
// The requests the merge plug-in received, in order, runs of one opcode
// folded ("542 x5").
void PrintRequests(const std::vector<kvn::ReceivedRequest>& received) {
    std::printf("requests to the merge plug-in:");
    for (size_t i = 0; i < received.size();) {
        size_t run = 1;
        while (i + run < received.size() && received[i + run].opcode == received[i].opcode) ++run;
        if (run > 1)
            std::printf(" %d x%zu", received[i].opcode, run);
        else
            std::printf(" %d", received[i].opcode);
        i += run;
    }
    std::printf("\n");
}

// The driver's texts end their lines with CR (and CR LF); a terminal or a
// saved log wants the platform's line feeds. The texts themselves stay as the
// driver built them.
std::string WithLineFeeds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

// 1252's six arguments, in order: quoted texts, null for an absent path.
void PrintDeliveryReports(const std::vector<kvn::DeliveryReport>& reports) {
    const auto path = [](bool present, const std::string& text) {
        return present ? "\"" + text + "\"" : std::string("null");
    };
    for (const kvn::DeliveryReport& r : reports)
        std::printf("1252: \"%s\" \"%s\" \"%s\" %s %s \"%s\"\n", r.jobFileName.c_str(), r.second.c_str(),
                    r.third.c_str(), path(r.hasSource, r.source).c_str(), path(r.hasDelivered, r.delivered).c_str(),
                    r.printerName.c_str());
}

void PrintEvents(const std::vector<int32_t>& events) {
    std::printf("job events:");
    for (int32_t kind : events) std::printf(" %d", kind);
    std::printf("\n");
}

// The placeholders the host drew for placed files it could not use, each
// "<path>: <reason>" kept once with how often, in the order first drawn (a
// long job draws the same ones again and again).
class DrawingWarnings {
public:
    void Add(const std::string& warning) {
        if (times_[warning]++ == 0) order_.push_back(warning);
        ++total_;
    }
    // The end of the summary, so that a job whose pictures were missing does
    // not read as clean.
    void Print() const {
        if (total_ == 0) return;
        std::printf("host drawing warnings: %zu %s drawn for files the host could not use\n", total_,
                    total_ == 1 ? "placeholder" : "placeholders");
        for (const std::string& w : order_) {
            const size_t n = times_.at(w);
            std::printf("warning: %s (placeholder drawn %zu %s)\n", w.c_str(), n, n == 1 ? "time" : "times");
        }
    }

private:
    std::vector<std::string> order_;
    std::map<std::string, size_t> times_;
    size_t total_ = 0;
};

int RunJob(host::Host& host, const std::string& jobFile, const std::string& saveDocument, bool quiet,
           bool verbose, const std::vector<std::string>& driverNotes, const DrawingWarnings& drawingWarnings) {
    host::InterfacePtr<kvn::IKVNMergeControl> merge(host::GetExecutionContextSession(), kvn::IID_IKVNMERGECONTROL);
    if (!merge) {
        std::fprintf(stderr, "vdphost: the merge plug-in (KVN Merge) is not loaded\n");
        return kJobNotRun;
    }
    std::string error;
    if (!merge->LoadJob(jobFile, &error)) {
        // A job file that cannot be used is a bad argument; a data source
        // that cannot be read is a job that failed.
        if (merge->DataSourceFailed()) {
            std::fprintf(stderr, "vdphost: job failed: %s\n", error.c_str());
            return kJobFailed;
        }
        std::fprintf(stderr, "vdphost: %s\n", error.c_str());
        return kUsage;
    }
    const host::UIDRef document = host.OpenDocument(merge->JobDocumentPath());
    if (document.GetDataBase() == nullptr) {
        std::fprintf(stderr, "vdphost: cannot open the job's document %s\n", merge->JobDocumentPath().c_str());
        return kJobNotRun;
    }
    // Alerts of the plug-ins' start-up are not the job's.
    const size_t alertsBefore = host.Alerts().size();
    if (merge->StartJob(document, &error) != 0) {
        std::fprintf(stderr, "vdphost: %s\n", error.c_str());
        host.CloseDocument(document);
        return kJobNotRun;
    }

    ProgressDisplay progress(quiet);
    bool cancelAsked = false;
    bool finished = false;
    for (uint64_t waited = 0; waited < kLongestJobMs; waited += kStatusStepMs) {
        host.RunIdle(kStatusStepMs);
        const bool cancel = gStopRequested != 0 && !cancelAsked;
        cancelAsked = cancelAsked || cancel;
        const kvn::JobStatus status = merge->QueryJobStatus(cancel);
        if (!status.delivered) {
            progress.Finish();
            std::fprintf(stderr, "vdphost: the output driver does not answer\n");
            host.CloseDocument(document);
            return kJobNotRun;
        }
        progress.Show(status);
        if (status.busy == 0) {
            finished = true;
            break;
        }
    }
    progress.Finish();

    const std::vector<std::string> texts = merge->DriverTexts();
    const std::vector<int32_t> events = merge->JobEvents();
    for (size_t i = 0; i + 1 < texts.size(); ++i)
        std::printf("driver message: %s\n", WithLineFeeds(texts[i]).c_str());
    if (!texts.empty()) std::printf("\n%s\n", WithLineFeeds(texts.back()).c_str());
    for (const std::string& file : merge->DeliveredFiles()) std::printf("job file: %s\n", file.c_str());
    const std::vector<kvn::DeliveryReport> deliveries = merge->Deliveries();
    for (const kvn::DeliveryReport& report : deliveries)
        if (report.hasDelivered) std::printf("delivered to: %s\n", report.delivered.c_str());
    const std::vector<host::AlertRecord> alerts(host.Alerts().begin() + static_cast<std::ptrdiff_t>(alertsBefore),
                                                host.Alerts().end());
    for (const host::AlertRecord& alert : alerts) std::printf("alert: %s\n", alert.text.c_str());
    if (verbose) {
        PrintRequests(merge->Received());
        PrintEvents(events);
        PrintDeliveryReports(deliveries);
        for (const std::string& note : driverNotes) std::printf("driver note: %s\n", note.c_str());
    }
    drawingWarnings.Print();
    if (!saveDocument.empty() && !host.SaveDocumentCopy(document, saveDocument))
        std::fprintf(stderr, "vdphost: cannot save the document to %s\n", saveDocument.c_str());
    host.CloseDocument(document);

    if (!finished) {
        std::fprintf(stderr, "vdphost: the job did not end\n");
        return kJobFailed;
    }
    if (HasEvent(events, 1) && !cancelAsked && !merge->FailedMerge().empty()) {
        // A merge the merge plug-in could not do ends the job as a failure
        // the driver does not explain: it is no cancel.
        std::fprintf(stderr, "vdphost: job failed: merging %s\n", merge->FailedMerge().c_str());
        return kJobFailed;
    }
    if (HasEvent(events, 1)) {
        // The driver does not say where a cancel came from: a failed end that
        // nothing explains (no driver message, alert or error line) was a
        // cancel from outside, through the command file or the status reply.
        const bool explained = texts.size() > 1 || !alerts.empty() || ReportHasErrors(texts);
        if (cancelAsked || merge->CancelSent() || !explained) {
            std::fprintf(stderr, "vdphost: job cancelled (%s)\n",
                         cancelAsked            ? "interrupted"
                         : merge->CancelSent() ? "the merge plug-in asked for it"
                                                : "from outside, through the command file or the status reply");
            return kJobCancelled;
        }
        std::string reason = "see the report";
        if (!alerts.empty())
            reason = alerts.back().text;
        else if (texts.size() > 1)
            reason = texts[texts.size() - 2];
        std::fprintf(stderr, "vdphost: job failed: %s\n", reason.c_str());
        return kJobFailed;
    }
    if (texts.empty()) {
        std::fprintf(stderr, "vdphost: the job ended without a report\n");
        return kJobFailed;
    }
    // A job file that was not written or not delivered is in the report's
    // errors: the job ran to its end, but not all of its output exists.
    if (ReportHasErrors(texts)) {
        std::fprintf(stderr, "vdphost: the job ended with errors (see the report)\n");
        return kJobFailed;
    }
    return kJobDone;
}

void PrintUsage() {
    std::puts(
        "usage: vdphost [options]\n"
        "       vdphost job JOB.json [options]\n"
        "       vdphost export DOC.json OUT.eps|OUT.pdf [--page N] [--bleed PTS]\n"
        "  Loads every plug-in of <application folder>/Plug-Ins, starts them, runs the\n"
        "  idle loop, then shuts down in order. SIGINT or SIGTERM ends the idle loop early.\n"
        "options:\n"
        "  --app-folder DIR      application folder (default: the folder above bin/)\n"
        "  --roaming-folder DIR  roaming application-data folder (default: $XDG_CONFIG_HOME or ~/.config)\n"
        "  --seconds N           how long the idle loop runs (default 3)\n"
        "  --demo                the main job: a whole run with a summary at the end\n"
        "  --quiet               print only the summary\n"
        "  --save-document FILE  job: saves the job's document there after the job\n"
        "  --clock-start SECS    job: starts the virtual clock at SECS seconds since 1970\n"
        "                        (UTC) instead of now, for runs that must be repeatable\n"
        "  --verbose             job: lists the requests the merge plug-in received and\n"
        "                        the job events (1223) it was told, and the driver's\n"
        "                        notes (step completions it did not act on), and the\n"
        "                        six arguments of each delivery report (1252)\n"
        "  --help                this text\n"
        "job: opens the job's document, hands the job to the merge plug-in and runs the\n"
        "  idle loop (on a virtual clock) until the output driver is idle again; prints\n"
        "  the progress and the job report, then the placeholders the host drew for\n"
        "  placed files it could not use. Exit code 0 for a job that ended normally,\n"
        "  1 failed or ended with errors in its report, 2 bad arguments or job file,\n"
        "  3 cancelled, 4 not started.\n"
        "export: draws page N (default 1) of the document as EPS, or its pages (only page\n"
        "  N with --page) as PDF, with PTS points of bleed on every side (default 0);\n"
        "  exit code 0 written, 1 failed, 2 bad arguments.");
}

// A clock start: whole seconds since 1970 (UTC), from 0 to the year 9999.
bool ParseClockStart(const char* text, int64_t& seconds) {
    constexpr long long kLatestStart = 253'402'300'799;  // 9999-12-31 23:59:59 UTC
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || value < 0 || value > kLatestStart) return false;
    seconds = value;
    return true;
}

bool ParseSeconds(const char* text, double& seconds) {
    char* end = nullptr;
    seconds = std::strtod(text, &end);
    return end != text && *end == '\0' && seconds >= 0 && seconds <= 3600;
}

}  // namespace

int main(int argc, char** argv) {
    // A write beyond the file-size limit fails like one on a full disk, with
    // an error the plug-ins report, rather than ending the server half-way
    // through replacing a file.
    std::signal(SIGXFSZ, SIG_IGN);
    host::HostOptions options;
    double seconds = 3;
    bool demo = false;
    bool quiet = false;
    bool verbose = false;
    std::string jobFile;
    std::string saveDocument;
    // A job's virtual clock starts at the real time now unless told otherwise:
    // its dates and its job stamp (the element files' names) are this run's.
    int64_t clockStart = static_cast<int64_t>(std::time(nullptr));
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "export") == 0) return RunExportCommand(argc - 2, argv + 2);
    if (argc > 1 && std::strcmp(argv[1], "job") == 0) {
        if (argc < 3 || std::strncmp(argv[2], "--", 2) == 0) {
            std::fprintf(stderr, "vdphost: job needs a job file (see --help)\n");
            return kUsage;
        }
        jobFile = argv[2];
        first = 3;
    }
    for (int i = first; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--help" || arg == "-h") {
            PrintUsage();
            return 0;
        } else if (arg == "--app-folder" && hasValue) {
            options.applicationFolder = argv[++i];
        } else if (arg == "--roaming-folder" && hasValue) {
            options.roamingFolder = argv[++i];
        } else if (arg == "--seconds" && hasValue) {
            if (!ParseSeconds(argv[++i], seconds)) {
                std::fprintf(stderr, "vdphost: --seconds takes a number from 0 to 3600\n");
                return 2;
            }
        } else if (arg == "--demo") {
            demo = true;
        } else if (arg == "--clock-start" && hasValue) {
            if (!ParseClockStart(argv[++i], clockStart)) {
                std::fprintf(stderr, "vdphost: --clock-start takes whole seconds since 1970 (UTC)\n");
                return 2;
            }
        } else if (arg == "--save-document" && hasValue) {
            saveDocument = argv[++i];
        } else if (arg == "--verbose") {
            verbose = true;
        } else if (arg == "--quiet") {
            quiet = true;
        } else {
            std::fprintf(stderr, "vdphost: unknown option %s (see --help)\n", arg.c_str());
            return 2;
        }
    }

    if (!jobFile.empty()) {
        // The idle waits of a job cost no real time.
        options.virtualClock = true;
        options.virtualStartSeconds = clockStart;
        gJobMode = true;
        // What the driver notes for the trace (answers it did not act on) is
        // shown with the requests; the placeholders drawn end the summary.
        std::vector<std::string> driverNotes;
        DrawingWarnings drawingWarnings;
        options.onTrace = [&](const host::TraceRecord& record) {
            if (verbose && record.category == "driver") driverNotes.push_back(record.text);
            if (record.category == host::kPlaceholderTraceCategory) drawingWarnings.Add(record.text);
        };
        host::Host host(options);
        gHost = &host;
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        host.LoadPlugIns();
        host.Startup();
        // What the plug-ins said while starting (a settings file they could
        // not use, and where they kept it) is not the job's, but the user
        // must see it.
        for (const host::AlertRecord& alert : host.Alerts())
            std::printf("start-up %s: %s\n",
                        alert.kind == host::CAlert::Kind::Information ? "note"
                        : alert.kind == host::CAlert::Kind::Error     ? "error"
                                                                      : "warning",
                        alert.text.c_str());
        const int code = RunJob(host, jobFile, saveDocument, quiet, verbose, driverNotes, drawingWarnings);
        host.Shutdown();
        for (const std::string& p : host.Audit()) std::printf("reference audit: %s\n", p.c_str());
        gHost = nullptr;
        return code;
    }

    int routed = 0;
    int idleTasks = 0;
    options.onTrace = [&](const host::TraceRecord& record) {
        if (record.category == "route") ++routed;
        if (record.category == "idle" && record.text.rfind("task installed", 0) == 0) ++idleTasks;
        if (!quiet) std::printf("[%s] %s\n", record.category.c_str(), record.text.c_str());
        std::fflush(stdout);
    };

    host::Host host(options);
    gHost = &host;
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    if (!quiet) {
        std::printf("[host] application folder: %s\n", host.ApplicationFolder().c_str());
        std::printf("[host] roaming folder: %s\n", host.RoamingFolder().c_str());
    }
    const int loaded = host.LoadPlugIns();
    host.Startup();
    host.RunIdle(static_cast<uint64_t>(seconds * 1000));
    host.Shutdown();

    const auto problems = host.Audit();
    if (demo || !quiet) {
        std::printf("\nsummary: %d plug-ins loaded, %zu alerts, %d idle tasks installed, %d messages routed\n",
                    loaded, host.Alerts().size(), idleTasks, routed);
        for (const host::AlertRecord& alert : host.Alerts()) std::printf("  alert: %s\n", alert.text.c_str());
        if (problems.empty()) std::printf("reference audit: every host object the plug-ins used was released\n");
    }
    for (const std::string& p : problems) std::printf("reference audit: %s\n", p.c_str());
    gHost = nullptr;
    return problems.empty() ? 0 : 1;
}
