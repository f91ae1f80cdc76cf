// The activity log: one entry per call, header then message, appended.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "activity_log.h"
#include "jolex_test_support.h"

namespace jolextest {
namespace {

class ActivityLogTest : public JolexTest {};

std::string AsctimeOf(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    asctime_r(&local, text);
    return text;
}

TEST_F(ActivityLogTest, FirstEntryCreatesLogsFolderAndFileStampedWithHostTime) {
    ASSERT_FALSE(std::filesystem::exists(BaseFolder() + "/Logs"));
    WriteLog("hello");
    const std::string expected = "\n\n************************* " + AsctimeOf(Host().WallSeconds()) + "\nhello";
    EXPECT_EQ(ReadFile(LogPath()), expected);
    // The time text is the 24-character asctime layout followed by its line feed.
    EXPECT_EQ(AsctimeOf(Host().WallSeconds()).size(), 25u);
}

TEST_F(ActivityLogTest, EntriesAppendAndKeepTheirBytes) {
    const std::vector<std::string> messages = {"first", "", "ends in a line feed\n", "ünïcode ✓", "last"};
    for (const std::string& m : messages) WriteLog(m);
    EXPECT_EQ(Log(), messages);
    // An empty message leaves the header alone; a trailing line feed gives an empty line.
    EXPECT_NE(ReadFile(LogPath()).find("line feed\n\n\n*****"), std::string::npos);
}

TEST_F(ActivityLogTest, CutEntriesKeepTheFirst1023Bytes) {
    const std::string long_(2000, 'x');
    WriteLogCut(long_);
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_EQ(Log()[0], std::string(1023, 'x'));
}

TEST_F(ActivityLogTest, AnUnwritableLogIsSilent) {
    // A folder where the file should be: the entry is lost, nothing else happens.
    std::filesystem::create_directories(LogPath());
    EXPECT_NO_THROW(WriteLog("lost"));
    EXPECT_TRUE(std::filesystem::is_directory(LogPath()));
}

}  // namespace
}  // namespace jolextest
