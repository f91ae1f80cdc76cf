// The driver's idle run: its re-entry guard, the one registration, its pace,
// and start-up's and shutdown's own steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/module_messages.h"
#include "driver_fixture.h"
#include "support/temp_folder.h"
#include "job/driver_job.h"
#include "driver_run_state.h"
#include "job/job_state_machine.h"
#include "work_files/work_folder.h"

namespace {

using vesprentest::DriverTest;
using vespren::Job;
namespace fs = std::filesystem;

class IdleTaskTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        // Merge completions are delivered by hand, so each test decides when a request such as 570
        // or 534 finishes.
        Merge().SetCompletionDelivery(kvn::CompletionDelivery::kManual);
    }
};

TEST_F(IdleTaskTest, StartUpAsksForTheWorkFolderAndMakesTheImpositionFolder) {
    // After start-up, 537 is the only request received. The imposition folder exists under the
    // roaming folder, the own message code is set, and the job starts in state 0 with its prepare
    // and spool flags at 1.
    EXPECT_EQ(ReceivedOpcodes(), std::vector<int32_t>{537});
    EXPECT_TRUE(fs::is_directory(host_->RoamingFolder() + "/Corvane/Imposition"));
    EXPECT_FALSE(fs::exists(host_->RoamingFolder() + "/Corvane/Config")) << "the driver makes no Config folder";
    EXPECT_EQ(OwnMessageCode(), 0x41514D68);
    const vespren::DriverJob& job = Job();
    EXPECT_EQ(job.prepareByte3, 1);
    EXPECT_EQ(job.printerSpoolFlag, 1);
    EXPECT_EQ(job.jobState, 0);
    // Shutdown clears the sender code.
    host_->Shutdown();
    EXPECT_EQ(OwnMessageCode(), 0);
}

// The folder keeps itself and loses everything in it, subfolders included.
TEST_F(IdleTaskTest, EmptyingTheWorkFolderKeepsTheFolder) {
    const std::string folder = Merge().WorkFolder();
    // A nested folder with a file and a top-level file make sure emptying recurses.
    fs::create_directories(folder + "/old job/fonts");
    std::ofstream(folder + "/old job/fonts/a.otf") << "font";
    std::ofstream(folder + "/element1.eps") << "eps";
    EXPECT_EQ(vespren::EmptyWorkFolder(), 0);
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_TRUE(fs::is_empty(folder));
    Merge().SetWorkFolder("");
    EXPECT_EQ(vespren::EmptyWorkFolder(), -1) << "no folder named";
}

// Links inside the work folder lead out of it: they go as links, and what
// they point at stays untouched.
TEST_F(IdleTaskTest, EmptyingTheWorkFolderNeverFollowsALink) {
    const vdptest::TempFolder root;
    const fs::path folder = root / "work";
    const fs::path outside = root / "outside";
    fs::create_directories(folder);
    fs::create_directories(outside);
    std::ofstream(outside / "site.txt") << "site";
    std::ofstream(root / "beside.txt") << "beside";
    // One link points at a folder outside the work folder and one at the work folder's parent.
    // Following either would delete files outside.
    fs::create_directory_symlink(outside, folder / "to outside");
    fs::create_directory_symlink("..", folder / "to parent");
    Merge().SetWorkFolder(folder.string());
    EXPECT_EQ(vespren::EmptyWorkFolder(), 0);
    EXPECT_TRUE(fs::exists(outside / "site.txt"));
    EXPECT_TRUE(fs::exists(root / "beside.txt"));
    EXPECT_TRUE(fs::is_empty(folder)) << "the links themselves are gone";
}

TEST_F(IdleTaskTest, ANestedRunDoesNothingAndAsksFor50Ms) {
    // With idleRunning already set, the task returns 50 at once. It neither registers nor moves
    // the job out of kFinish. The flag is cleared afterwards so later runs act normally.
    vespren::RunFlags().idleRunning = 1;
    Job().jobState = vespren::kFinish;
    EXPECT_EQ(RunIdleTask(), 50u);
    EXPECT_EQ(Merge().VersionChecks(), 0) << "no registration";
    EXPECT_EQ(Job().jobState, vespren::kFinish) << "no pass";
    vespren::RunFlags().idleRunning = 0;
}

TEST_F(IdleTaskTest, RegistersOnceEvenWhenAJobCameFirst) {
    // A job started before any idle run still leads to one registration. Further idle runs,
    // including 5000 of host idle time, never check the version again.
    StartJob();
    EXPECT_EQ(RunIdleTask(), 50u);
    EXPECT_EQ(Merge().VersionChecks(), 1);
    EXPECT_EQ(Merge().Registrations().size(), 1u);
    for (int i = 0; i < 3; ++i) RunIdleTask();
    Host().RunIdle(5000);
    EXPECT_EQ(Merge().VersionChecks(), 1);
}

TEST_F(IdleTaskTest, AFailedRegistrationIsNotRetried) {
    // Version 5.11 makes registration fail. After 3000 of idle time the version has been checked
    // once and nothing is registered.
    Merge().SetVersion(5, 11);
    Host().RunIdle(3000);
    EXPECT_EQ(Merge().VersionChecks(), 1);
    EXPECT_TRUE(Merge().Registrations().empty());
}

TEST_F(IdleTaskTest, PaceIs500WhileIdleAnd50FromTheStartUntilTheJobEnds) {
    // The idle pace is 500. A started job gives 50 until clean-up returns the state to 0.
    EXPECT_EQ(RunIdleTask(), 500u);
    StartJob();
    EXPECT_EQ(RunIdleTask(), 50u);
    // Completing 570 moves the job to set-up.
    Merge().Complete(570, {0, 0});
    EXPECT_EQ(Job().jobState, vespren::kSetUp);
    // A cancel takes the job through its failure and end states to idle.
    const uint8_t cancel = 1;
    kvn::DriverMessage status(kvn::kDriverJobStatus);
    kvn::FillJobStatus(status, {&cancel});
    Send(status);
    // Records are cleared so the received opcodes that follow are those of the cancel path alone.
    Merge().ClearRecords();
    const int32_t steps[][2] = {
        {50, vespren::kFinish},         // failure: 1223, then on to 534
        {50, vespren::kWaitForFinish},  // 534 sent, awaited
    };
    for (const auto& [delay, state] : steps) {
        EXPECT_EQ(RunIdleTask(), static_cast<uint32_t>(delay));
        EXPECT_EQ(Job().jobState, state);
    }
    Merge().Complete(534, {0, 0});
    EXPECT_EQ(RunIdleTask(), 50u);  // the report
    EXPECT_EQ(Job().jobState, vespren::kCleanUp);
    EXPECT_EQ(RunIdleTask(), 500u);  // clean-up, idle
    EXPECT_EQ(Job().jobState, 0);
    // The cancel path sends 1223, 534, 1293 and 1214 in this order, and one job event of value 1
    // is recorded.
    EXPECT_EQ(ReceivedOpcodes(), (std::vector<int32_t>{1223, 534, 1293, 1214}));
    EXPECT_EQ(Merge().JobEvents(), std::vector<int32_t>{1});
}

}  // namespace
