/*
 * Runs Ghostscript as a child process through TimedProcess, with fixed flags, its own
 * SOURCE_DATE_EPOCH, a byte cap on the kept messages and a time limit read from a process-wide
 * atomic that SetGhostscriptTimeLimit swaps. GhostscriptRun carries the outcome, and its Tail
 * trims the messages for an alert. TemporaryFolder gives a run a mkdtemp folder that its
 * destructor removes with its contents. GhostscriptOutputPath escapes a path for -sOutputFile.
 */
#include "ghostscript.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "host/host_runtime.h"
#include "host/timed_process.h"

namespace host::exp {
namespace {

// How many lines of Ghostscript's messages an alert carries.
constexpr int kTailLines = 6;
// How much of its messages a run keeps.
constexpr size_t kMaxMessageBytes = 1u << 20;

// Atomic, so a test setting the limit and a run reading it do not race.
std::atomic<int64_t> timeLimitMs{kGhostscriptTimeLimit.count()};

}  // namespace

std::string GhostscriptRun::Tail() const {
    size_t end = messages.size();
    while (end > 0 && (messages[end - 1] == '\n' || messages[end - 1] == '\r')) --end;
    size_t start = end;
    int lines = 0;
    while (start > 0) {
        // Stops on the sixth newline back, leaving start just after it; with fewer, start reaches
        // 0, e.g. "a\nb\nc\n" gives "a\nb\nc".
        if (messages[start - 1] == '\n' && ++lines == kTailLines) break;
        --start;
    }
    return messages.substr(start, end - start);
}

GhostscriptRun RunGhostscript(const std::vector<std::string>& args) {
    const char* fromEnv = std::getenv(kGhostscriptEnvVar);
    TimedProcess process;
    // An empty variable counts as unset and falls back to "gs".
    process.args = {fromEnv != nullptr && *fromEnv != '\0' ? fromEnv : "gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE"};
    process.args.insert(process.args.end(), args.begin(), args.end());
    process.searchPath = true;
    // Ghostscript stamps what it writes with the time it ran; the host's own
    // clock stamps it instead, as it stamps the host's own output, so that a
    // run on a set clock gives the same bytes every time.
    constexpr std::string_view kDateVariable = "SOURCE_DATE_EPOCH=";
    std::vector<std::string> environment;
    // Every inherited SOURCE_DATE_EPOCH entry is dropped, so the appended one is the only one.
    for (char** entry = environ; *entry != nullptr; ++entry)
        if (std::strncmp(*entry, kDateVariable.data(), kDateVariable.size()) != 0) environment.emplace_back(*entry);
    environment.push_back(std::string(kDateVariable) + std::to_string(HostWallSeconds()));
    process.environment = std::move(environment);
    process.captureErrors = true;
    // Only the end of what a chattering run says is ever shown.
    process.outputLimit = kMaxMessageBytes;
    process.keepTail = true;
    // Loaded once, so the timeout message names the limit this run used.
    const int64_t limit = timeLimitMs.load();
    process.timeLimit = std::chrono::milliseconds(limit);
    TimedProcessRun child = RunTimedProcess(process);
    GhostscriptRun run;
    run.started = child.started;
    run.timedOut = child.timedOut;
    // A child that never started reports its start error as the messages.
    run.messages = child.started ? std::move(child.output) : std::move(child.startError);
    if (child.timedOut) {
        // The note starts on its own line, so Tail shows it.
        if (!run.messages.empty() && run.messages.back() != '\n') run.messages += '\n';
        run.messages += "Ghostscript timed out after " + GhostscriptTimeLimitText(std::chrono::milliseconds(limit)) +
                        " and was stopped";
        return run;
    }
    // A child that ended without exiting normally gets -1.
    run.exitCode = child.exited ? child.exitCode : -1;
    return run;
}

std::string GhostscriptTimeLimitText(std::chrono::milliseconds limit) {
    const int64_t ms = limit.count();
    // For example, 120000 gives "120 s", and 1500 gives "1500 ms".
    return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

std::chrono::milliseconds SetGhostscriptTimeLimit(std::chrono::milliseconds limit) {
    return std::chrono::milliseconds(timeLimitMs.exchange(limit.count()));
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

bool TemporaryFolder::Make(const std::filesystem::path& temp, const std::string& prefix) {
    std::string pattern = (temp / (prefix + "XXXXXX")).string();
    // mkdtemp fills in the XXXXXX in place; on failure path_ stays empty, so the destructor
    // removes nothing.
    if (::mkdtemp(pattern.data()) == nullptr) return false;
    path_ = pattern;
    return true;
}

std::filesystem::path TemporaryFolder::Write(const std::string& name, std::string_view bytes) const {
    const std::filesystem::path file = path_ / name;
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open or write also fails the flush, giving the empty path.
    return out.flush() ? file : std::filesystem::path();
}

std::string GhostscriptOutputPath(const std::string& path) {
    std::string out;
    out.reserve(path.size());
    for (char c : path) {
        out += c;
        // For example, "p%d.pdf" becomes "p%%d.pdf".
        if (c == '%') out += '%';
    }
    return out;
}

}  // namespace host::exp
