/*
 * Sets up the postcard example in a test folder. It copies the merge document from the source
 * tree, runs the examples' Python script to generate the records, and creates the roaming folder.
 * Any failing step returns false at once.
 */
#include "support/postcard_job.h"

#include <cstdlib>
#include <filesystem>

namespace vdptest {

bool PreparePostcardJob(const std::string& folder, int records) {
    namespace fs = std::filesystem;
    const std::string examples = std::string(VDP_SOURCE_DIR) + "/examples";
    std::error_code ec;
    fs::copy_file(examples + "/postcard_merge.json", folder + "/postcard_merge.json", ec);
    if (ec) return false;
    const std::string generate =
        "python3 '" + examples + "/make_postcard_data.py' '" + folder + "' " + std::to_string(records);
    if (std::system(generate.c_str()) != 0) return false;
    return fs::create_directories(folder + "/roaming", ec) && !ec;
}

size_t CountOccurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Each search resumes after the end of the last match, so "aaa" contains "aa" once.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

}  // namespace vdptest
