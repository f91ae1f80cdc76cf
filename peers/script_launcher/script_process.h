// Runs one script as a child process: arguments in its environment and as JSON
// on its standard input, its standard output captured.
#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace kvn {

// How long one script may run, as for Ghostscript: a script that never ends,
// or leaves a child holding its output, must not hold the job for ever.
inline constexpr std::chrono::milliseconds kScriptTimeLimit{120'000};

struct ScriptRun {
    bool started = false;  // false: the file could not be run at all
    bool timedOut = false;  // stopped at the time limit, with its whole process group
    int exitStatus = -1;
    std::string output;
};

// The script runs as the leader of a process group of its own; past
// `timeLimit` the group is killed and the run fails (kStoppedStatus, no output).
ScriptRun RunScriptProcess(const std::string& path, const std::vector<std::pair<std::string, std::string>>& args,
                           std::chrono::milliseconds timeLimit = kScriptTimeLimit);

// The status of a run the launcher stopped (flooded output or time limit).
inline constexpr int kStoppedStatus = -1;

// The arguments as one JSON object, names and values as strings.
std::string ArgumentsAsJson(const std::vector<std::pair<std::string, std::string>>& args);

}  // namespace kvn
