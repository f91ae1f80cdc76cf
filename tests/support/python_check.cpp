#include "support/python_check.h"

#include <sys/wait.h>

#include <cstdio>

namespace vdptest {
namespace {

// Single quotes keep every byte of an argument (a path with spaces or "é").
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace

std::string RunPythonCheck(const std::string& script, const std::vector<std::string>& arguments, int* status) {
    std::string command = "python3 " + Quoted(std::string(VDP_SOURCE_DIR) + "/tests/support/" + script);
    for (const std::string& argument : arguments) command.append(" ").append(Quoted(argument));
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status != nullptr) *status = -1;
        return output;
    }
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    const int result = pclose(pipe);
    if (status != nullptr) *status = WIFEXITED(result) ? WEXITSTATUS(result) : -1;
    return output;
}

}  // namespace vdptest
