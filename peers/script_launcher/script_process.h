// Runs one script as a child process: arguments in its environment and as JSON
// on its standard input, its standard output captured.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kvn {

struct ScriptRun {
    bool started = false;  // false: the file could not be run at all
    int exitStatus = -1;
    std::string output;
};

ScriptRun RunScriptProcess(const std::string& path, const std::vector<std::pair<std::string, std::string>>& args);

// The arguments as one JSON object, names and values as strings.
std::string ArgumentsAsJson(const std::vector<std::pair<std::string, std::string>>& args);

}  // namespace kvn
