// Whether a job file still has a writer, asked of the kernel through a lease.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_folder.h"
#include "writer_check.h"

namespace {

class WriterCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ofstream(path_) << "{}";
        if (WriterHoldsFile(path_) == WriterState::kUnknown) GTEST_SKIP() << "no file leases here";
    }
    vdptest::TempFolder folder_;
    const std::string path_ = folder_ / "job.json";
};

TEST_F(WriterCheckTest, AnOpenWriterHoldsTheFileUntilItCloses) {
    const int writer = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(WriterHoldsFile(path_), WriterState::kHeld);
    ::close(writer);
    EXPECT_EQ(WriterHoldsFile(path_), WriterState::kNone);
}

// A reader is no writer, and the check gives its lease back: the next writer
// opens at once instead of waiting for a lease to be broken.
TEST_F(WriterCheckTest, AReaderDoesNotHoldTheFileAndTheLeaseIsGivenBack) {
    const int reader = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(WriterHoldsFile(path_), WriterState::kNone);
    ::close(reader);
    const int writer = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(writer, 0) << "a lease was left behind";
    if (writer >= 0) ::close(writer);
}

size_t OpenDescriptors() {
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return static_cast<size_t>(std::distance(begin(fds), end(fds)));
}

TEST_F(WriterCheckTest, EveryAnswerLeavesNoDescriptorOpen) {
    const size_t before = OpenDescriptors();
    EXPECT_EQ(WriterHoldsFile(path_), WriterState::kNone);
    const int writer = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    EXPECT_EQ(WriterHoldsFile(path_), WriterState::kHeld);
    ::close(writer);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST_F(WriterCheckTest, AMissingFileCannotBeJudged) {
    EXPECT_EQ(WriterHoldsFile(folder_ / "missing.json"), WriterState::kUnknown);
}

}  // namespace
