// A child process held to a time limit: started from an argument vector
// (never through a shell), fed its standard input, its output captured, and
// killed when the limit passes. The host's Ghostscript runs and the script
// launcher's scripts both run this way.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace host {

struct TimedProcess {
    std::vector<std::string> args;  // args[0] is the program
    bool searchPath = false;        // look the program up on PATH
    // The child's environment, NAME=VALUE each; nullopt: the host's own.
    std::optional<std::vector<std::string>> environment;
    // Written to its standard input; nullopt: it reads /dev/null.
    std::optional<std::string> input;
    bool captureErrors = false;  // its standard error goes with its output
    // It leads a process group of its own, and the limit kills the group, so
    // that a child it leaves holding the output is stopped as well.
    bool ownGroup = false;
    // Output kept; past it the run is stopped, or only the newest half of
    // this is kept when `keepTail` is set.
    size_t outputLimit = 1u << 20;
    bool keepTail = false;
    std::chrono::milliseconds timeLimit{120'000};
};

struct TimedProcessRun {
    bool started = false;
    bool timedOut = false;  // killed at the time limit
    bool flooded = false;   // killed for more output than the limit
    bool exited = false;    // ended by itself, with `exitCode`
    int exitCode = -1;
    int signal = 0;  // the signal that ended it by itself, or 0
    std::string output;
    std::string startError;  // why it could not be started
};

// Runs the process to its end or its time limit. The child inherits no
// descriptor of the host's but its three standard ones, and a child that
// stops reading its input does not end the host with SIGPIPE.
TimedProcessRun RunTimedProcess(const TimedProcess& process);

}  // namespace host
