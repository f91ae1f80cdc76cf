/*
 * Runs a shell command through popen and reads its whole standard output in 4096-byte chunks until
 * end of file. The exit status then comes from pclose. If popen fails, the result keeps exitCode
 * -1 and empty output.
 */
#include "support/program_run.h"

#include <sys/wait.h>

#include <cstdio>

namespace vdptest {

ProgramRun RunProgram(const std::string& command) {
    ProgramRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string ShellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace vdptest
