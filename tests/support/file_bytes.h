// Whole files as byte strings, for tests that write fixtures and read back
// what the code under test wrote.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace vdptest {

inline void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace vdptest
