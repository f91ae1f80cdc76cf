// Ghostscript as a child process: an argument vector (never a shell),
// -dSAFER, stdin closed, its messages captured.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace host::exp {

// Tests point this environment variable at a stand-in program; without it
// "gs" is found on PATH.
inline constexpr const char* kGhostscriptEnvVar = "VDPHOST_GS";

// How long one Ghostscript run may take before it is killed: a file that
// makes it loop must not hold the export for ever.
inline constexpr std::chrono::milliseconds kGhostscriptTimeLimit{120'000};
// Sets the limit for the runs that follow (tests shorten it); returns the
// limit it replaces.
std::chrono::milliseconds SetGhostscriptTimeLimit(std::chrono::milliseconds limit);

struct GhostscriptRun {
    bool started = false;
    bool timedOut = false;  // killed at the time limit
    int exitCode = -1;     // -1 when it did not exit normally
    std::string messages;  // what it wrote to stdout and stderr
    // The last few lines of `messages`, for an alert.
    std::string Tail() const;
};

// Runs Ghostscript with -q -dSAFER -dBATCH -dNOPAUSE followed by `args`.
// It inherits no descriptor but its standard ones; past the time limit it is
// killed and the run fails with "timed out after" the limit in its messages.
GhostscriptRun RunGhostscript(const std::vector<std::string>& args);

// The limit as a message gives it ("120 s", or "250 ms" for a short one).
std::string GhostscriptTimeLimitText(std::chrono::milliseconds limit);

// An output file name as Ghostscript's -sOutputFile reads it: "%" starts a
// page-number format there, so it is doubled.
std::string GhostscriptOutputPath(const std::string& path);

// A private folder of one run's own in the temporary folder (mode 0700),
// removed with what is in it when done.
class TemporaryFolder {
public:
    TemporaryFolder() = default;
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    // Makes it under `temp` with names starting `prefix`; false when it cannot.
    bool Make(const std::filesystem::path& temp, const std::string& prefix);
    const std::filesystem::path& Path() const { return path_; }
    // Writes `bytes` as the file `name` in it; its path, or empty when it
    // cannot be written.
    std::filesystem::path Write(const std::string& name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

}  // namespace host::exp
