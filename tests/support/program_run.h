// Runs a program of the build through the shell and keeps what it printed.
#pragma once

#include <string>

namespace vdptest {

struct ProgramRun {
    int exitCode = -1;   // -1 when the program did not exit normally
    std::string output;  // its standard output (add 2>&1 to the command for both)
};

ProgramRun RunProgram(const std::string& command);

// `text` as one shell word: single quotes keep every byte (a path with
// spaces or "é"), a quote inside is closed, escaped and reopened.
std::string ShellQuoted(const std::string& text);

}  // namespace vdptest
