// Ghostscript as a child process: an argument vector (never a shell),
// -dSAFER, stdin closed, its messages captured.
#pragma once

#include <string>
#include <vector>

namespace host::exp {

// Tests point this environment variable at a stand-in program; without it
// "gs" is found on PATH.
inline constexpr const char* kGhostscriptEnvVar = "VDPHOST_GS";

struct GhostscriptRun {
    bool started = false;
    int exitCode = -1;     // -1 when it did not exit normally
    std::string messages;  // what it wrote to stdout and stderr
    // The last few lines of `messages`, for an alert.
    std::string Tail() const;
};

// Runs Ghostscript with -q -dSAFER -dBATCH -dNOPAUSE followed by `args`.
GhostscriptRun RunGhostscript(const std::vector<std::string>& args);

// An output file name as Ghostscript's -sOutputFile reads it: "%" starts a
// page-number format there, so it is doubled.
std::string GhostscriptOutputPath(const std::string& path);

}  // namespace host::exp
