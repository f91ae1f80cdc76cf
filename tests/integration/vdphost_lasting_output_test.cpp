// What a user of `vdphost job` finds after the run: job files that outlive
// it, a delivery that never writes through a link planted at its target, a
// status file of the longest name a folder takes, and nothing a killed run
// left behind.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/postcard_job.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using vdptest::ReadFileBytes;
using vdptest::ShellQuoted;

// A temporary name of the shared writer as another process would have made
// it: hidden, as much of the name as fits, ".~", the process id, "-" and 16
// hex digits, 255 bytes at most.
std::string WritersTemporary(const std::string& name, long pid) {
    const std::string mark = ".~" + std::to_string(pid) + "-00000000000000aa";
    return "." + name.substr(0, 255 - 1 - mark.size()) + mark;
}

class VdphostLastingOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vdptest::PreparePostcardJob(folder_.path(), 3));
        fs::create_directories(folder_ / "delivered");
    }

    void WriteJob(const std::string& options, const std::string& more = "") {
        std::ofstream(folder_ / "job.json") << R"({"document": "postcard_merge.json", "data": "postcard_data.csv",
            "pictureFields": {"34": "Photo"}, "options": {"baseJobName": "Postcard")"
                                            << options << "}" << more << "}";
    }

    vdptest::ProgramRun Settings(const std::string& command) {
        return vdptest::RunProgram(ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/vespren-settings") +
                                   " --roaming-folder " + ShellQuoted(folder_ / "roaming") + " " + command + " 2>&1");
    }

    vdptest::ProgramRun Job() {
        return vdptest::RunProgram(ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/vdphost") + " job " +
                                   ShellQuoted(folder_ / "job.json") + " --roaming-folder " +
                                   ShellQuoted(folder_ / "roaming") + " 2>&1");
    }

    vdptest::TempFolder folder_;
};

// No job folder, default settings (the files stay where they are written):
// the job file lies beside the document, where it outlives the run, and the
// path the output names is there.
TEST_F(VdphostLastingOutputTest, AJobWithoutAJobFolderLeavesItsJobFileBesideItsDocument) {
    WriteJob("");
    const vdptest::ProgramRun run = Job();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("No errors."), std::string::npos) << run.output;
    const std::string jobFile = folder_ / "Postcard_1-3.vps";
    EXPECT_NE(run.output.find("job file: " + jobFile), std::string::npos) << run.output;
    ASSERT_TRUE(fs::is_regular_file(jobFile));
    EXPECT_EQ(ReadFileBytes(jobFile).rfind("%!VPS", 0), 0u);
}

// A link planted at the delivery's target (another user of a shared
// destination) is never written through: it is no earlier output of a job,
// so the job takes the next free name, as for any file it must not replace.
TEST_F(VdphostLastingOutputTest, ALinkAtTheDeliveryTargetIsNeverWrittenThrough) {
    const vdptest::ProgramRun set = Settings("set createZipContainer=1 destinationIndex=2 " +
                                             ShellQuoted("destinationFolder=" + folder_ / "delivered"));
    ASSERT_EQ(set.exitCode, 0) << set.output;
    const std::string outside = folder_ / "outside.txt";
    vdptest::WriteFileBytes(outside, "not the job's");
    fs::create_symlink(outside, folder_ / "delivered/Postcard_1-3.zip");
    WriteJob(", \"jobFolder\": \"out\"");
    const vdptest::ProgramRun run = Job();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string delivered = folder_ / "delivered/Postcard_1-3 (2).zip";
    EXPECT_NE(run.output.find("delivered to: " + delivered), std::string::npos) << run.output;
    EXPECT_TRUE(fs::is_symlink(folder_ / "delivered/Postcard_1-3.zip"));
    EXPECT_EQ(ReadFileBytes(delivered), ReadFileBytes(folder_ / "out/Postcard_1-3 (2).zip"));
    EXPECT_EQ(ReadFileBytes(outside), "not the job's");
    EXPECT_EQ(vdptest::RunProgram("unzip -tq " + ShellQuoted(delivered) + " >/dev/null 2>&1").exitCode, 0);
}

// A status file whose name takes the whole 255 bytes a folder allows is
// written all the same: the writer's temporary name fits beside it. What an
// ended run left beside it is gone after the run; a running one's stays.
TEST_F(VdphostLastingOutputTest, AStatusFileOfTheLongestNameIsWrittenAndDeadRunsLeftoversGo) {
    const std::string name = std::string(251, 's') + ".xml";
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::string deadLeft = WritersTemporary(name, static_cast<long>(child));
    const std::string liveLeft = WritersTemporary(name, static_cast<long>(::getpid()));
    vdptest::WriteFileBytes(folder_ / deadLeft, "<?xml half");
    vdptest::WriteFileBytes(folder_ / liveLeft, "<?xml still being written");
    WriteJob(", \"jobFolder\": \"out\"", ", \"status\": {\"file\": \"" + name + "\", \"fileInterval\": 50}");
    const vdptest::ProgramRun run = Job();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(ReadFileBytes(folder_ / name).find("<sessionstate"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder_ / deadLeft));
    EXPECT_TRUE(fs::exists(folder_ / liveLeft)) << "another process still writes it";
}

}  // namespace
