/*
 * The constructor has mkdtemp create a uniquely named folder under the system temp directory and
 * throws if it cannot. The destructor removes the folder recursively and ignores errors.
 */
#include "support/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace vdptest {

TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vdptest.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace vdptest
