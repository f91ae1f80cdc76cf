/*
 * Builds a python3 command from the named script under tests/support in the source tree and the
 * arguments, each shell-quoted. It runs the command and writes the exit status only when a pointer
 * is given.
 */
#include "support/python_check.h"

#include "support/program_run.h"

namespace vdptest {

std::string RunPythonCheck(const std::string& script, const std::vector<std::string>& arguments, int* status) {
    std::string command = "python3 " + ShellQuoted(std::string(VDP_SOURCE_DIR) + "/tests/support/" + script);
    for (const std::string& argument : arguments) command.append(" ").append(ShellQuoted(argument));
    ProgramRun run = RunProgram(command);
    if (status != nullptr) *status = run.exitCode;
    return std::move(run.output);
}

}  // namespace vdptest
