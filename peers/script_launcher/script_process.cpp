/*
 * Runs a script file as a child process and gathers its result. ArgumentsAsJson turns the
 * name/value pairs into one flat JSON object of strings. RunScriptProcess writes that object to
 * the child's standard input and also puts each pair into the child's environment. The child runs
 * through host::TimedProcess in its own process group, with an output cap and a time limit, and
 * the returned record is folded into a ScriptRun.
 */
#include "script_process.h"

#include <cstdio>

#include "host/timed_process.h"

extern char** environ;

namespace kvn {
namespace {

void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
                    out += buf;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace

// Pairs keep their order and duplicate names are all written; an empty list gives "{}".
std::string ArgumentsAsJson(const std::vector<std::pair<std::string, std::string>>& args) {
    std::string json = "{";
    for (size_t i = 0; i < args.size(); ++i) {
        if (i > 0) json += ',';
        AppendJsonString(json, args[i].first);
        json += ':';
        AppendJsonString(json, args[i].second);
    }
    return json + "}";
}

namespace {
// Output a launcher keeps of one run; more stops the script.
constexpr size_t kLargestOutput = 16u << 20;
}  // namespace

ScriptRun RunScriptProcess(const std::string& path, const std::vector<std::pair<std::string, std::string>>& args,
                           std::chrono::milliseconds timeLimit) {
    host::TimedProcess process;
    process.args = {path};
    // The child's environment: the host's, then the script arguments.
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
    for (const auto& [name, value] : args) environment.push_back(name + "=" + value);
    process.environment = std::move(environment);
    process.input = ArgumentsAsJson(args);
    process.ownGroup = true;
    process.outputLimit = kLargestOutput;
    process.timeLimit = timeLimit;
    host::TimedProcessRun child = host::RunTimedProcess(process);
    ScriptRun run;
    run.started = child.started;
    run.timedOut = child.timedOut;
    // A stopped run reports kStoppedStatus and keeps no output, even when the script had already
    // written some.
    if (child.timedOut || child.flooded) {
        run.exitStatus = kStoppedStatus;
        return run;
    }
    // A child that never started keeps exitStatus at its default of -1.
    if (!child.started) return run;
    // A child ended by a signal maps to 128 plus the signal number, so signal 9 gives 137.
    run.exitStatus = child.exited ? child.exitCode : 128 + child.signal;
    run.output = std::move(child.output);
    return run;
}

}  // namespace kvn
