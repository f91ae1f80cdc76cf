// Runs one of the Python checkers of tests/support: independent readers of
// what the code under test wrote.
#pragma once

#include <string>
#include <vector>

namespace vdptest {

// Runs tests/support/<script> with the arguments; its standard output, and
// its exit status in `status` (-1 when it could not be run).
std::string RunPythonCheck(const std::string& script, const std::vector<std::string>& arguments, int* status);

}  // namespace vdptest
