#include "job_file/postscript_text.h"

#include <gtest/gtest.h>

#include <string>

namespace vespren {
namespace {

// Every byte that would end a name becomes "_", every other byte (any value,
// the high ones of UTF-8 names included) stays, and what was there before
// the name is kept.
TEST(PostScriptNameTest, OnlyTheBytesThatEndANameAreReplaced) {
    const std::string delimiters("\0\t\n\f\r ()<>[]{}/%", 16);
    std::string out = "/";
    AppendPostScriptName(out, delimiters);
    EXPECT_EQ(out, "/" + std::string(16, '_'));

    std::string kept;
    for (int c = 0; c < 256; ++c)
        if (delimiters.find(static_cast<char>(c)) == std::string::npos) kept += static_cast<char>(c);
    out = "/";
    AppendPostScriptName(out, kept);
    EXPECT_EQ(out, "/" + kept);

    out = "/job";
    AppendPostScriptName(out, "");
    EXPECT_EQ(out, "/job");
}

}  // namespace
}  // namespace vespren
