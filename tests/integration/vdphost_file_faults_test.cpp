// A small job through bin/vdphost (zip container on, delivery into a folder,
// a status file, the settings saved at start-up) run once for each n with
// the process's n-th file operation failing (VDP_FILE_FAULT, the file
// layer's seam), or killed there and run again. After every run: a failed
// job file, container or delivery never ends with exit 0, every path the
// output names exists, the container delivered before is unchanged or
// replaced by a whole one, no temporary or half file is left (after the
// rerun that follows a kill), and the settings read back as saved.
//
// `./run test` runs a spread of n; VDP_FILE_FAULT_ALL=1 runs every n with
// every fault (ENOSPC, EIO, EACCES and a kill).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/postcard_job.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using vdptest::ShellQuoted;

// The job's clock starts here in every run, so every run writes the same bytes.
constexpr const char* kClockStart = "1000000000";

class VdphostFileFaultTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vdptest::PreparePostcardJob(folder_.path(), 3));
        fs::create_directories(folder_ / "delivered");
        fs::create_directories(folder_ / "tmp");
        std::ofstream(folder_ / "job.json") << R"({"document": "postcard_merge.json", "data": "postcard_data.csv",
            "pictureFields": {"34": "Photo"}, "options": {"baseJobName": "Postcard", "jobFolder": "out"},
            "status": {"file": "status.xml", "fileInterval": 50}})";
        const vdptest::ProgramRun set = Settings("set createZipContainer=1 destinationIndex=2 " +
                                                 ShellQuoted("destinationFolder=" + folder_ / "delivered"));
        ASSERT_EQ(set.exitCode, 0) << set.output;
        savedSettings_ = ShownSettings();
        const vdptest::ProgramRun clean = Job("");
        ASSERT_EQ(clean.exitCode, 0) << clean.output;
        reference_ = Contents(Delivered());
        ASSERT_FALSE(reference_.empty());
    }

    vdptest::ProgramRun Settings(const std::string& command) {
        return vdptest::RunProgram(ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/vespren-settings") +
                                   " --roaming-folder " + ShellQuoted(folder_ / "roaming") + " " + command + " 2>&1");
    }

    std::string ShownSettings() { return Settings("show createZipContainer destinationIndex destinationFolder").output; }

    // The job with `fault` as VDP_FILE_FAULT (none when empty); the merge
    // plug-in's work folders go into the test's own temporary folder.
    vdptest::ProgramRun Job(const std::string& fault) {
        const std::string environment = "TMPDIR=" + ShellQuoted(folder_ / "tmp") + " " +
                                        (fault.empty() ? "" : "VDP_FILE_FAULT=" + fault + " ");
        return vdptest::RunProgram(environment + ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/vdphost") + " job " +
                                   ShellQuoted(folder_ / "job.json") + " --clock-start " + kClockStart +
                                   " --roaming-folder " + ShellQuoted(folder_ / "roaming") + " 2>&1");
    }

    std::string Delivered() const { return folder_ / "delivered/Postcard_1-3.zip"; }

    // The job file a container holds, as unzip reads it after testing the
    // whole container; empty when the container is not whole. (The entry's
    // time is the file's own, so containers of two runs differ there.)
    static std::string Contents(const std::string& container) {
        if (vdptest::RunProgram("unzip -tq " + ShellQuoted(container) + " >/dev/null 2>&1").exitCode != 0) return {};
        return vdptest::RunProgram("unzip -p " + ShellQuoted(container) + " Postcard_1-3.vps").output;
    }

    // Every file below the test's folders that is a temporary of a writer
    // (hidden, with the writer's mark) or a merge work folder of an ended run.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(folder_.path())) {
            const std::string name = entry.path().filename().string();
            if (name.find(".~") != std::string::npos) found.push_back(entry.path().string());
        }
        for (const auto& entry : fs::directory_iterator(folder_ / "tmp")) found.push_back(entry.path().string());
        return found;
    }

    // The checks after one run; `what` names the run for the failure text.
    void CheckRun(const vdptest::ProgramRun& run, const std::string& what, bool killed) {
        SCOPED_TRACE(what + "\n" + run.output);
        // A run that ends with exit 0 delivered this run's container anew:
        // both the job folder's and the delivered copy are new files (the
        // shared writer renames a new file into place) with the bytes of a
        // whole container. A failure that costs the job its output, however
        // quiet, cannot pass as a success.
        if (!killed && run.exitCode == 0) {
            EXPECT_NE(run.output.find("No errors."), std::string::npos);
            EXPECT_NE(FileNumber(Delivered()), deliveredBefore_) << "exit 0, but nothing was delivered";
            EXPECT_NE(FileNumber(folder_ / "out/Postcard_1-3.zip"), containerBefore_)
                << "exit 0, but no container was written";
        }
        // Every path the output names is there.
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            for (const std::string prefix : {"job file: ", "delivered to: "}) {
                // (a bare name stands for a job file no container holds: the
                // report's "kept as" line says where it is)
                if (line.rfind(prefix, 0) == 0 && line[prefix.size()] == '/') {
                    EXPECT_TRUE(fs::exists(line.substr(prefix.size()))) << line;
                }
            }
            const size_t kept = line.find("it was kept as ");
            if (kept != std::string::npos) EXPECT_TRUE(fs::exists(line.substr(kept + 15))) << line;
        }
        // The container delivered before is whole: the earlier one or an equal new one.
        EXPECT_TRUE(Contents(Delivered()) == reference_) << "the delivered container is not whole";
        if (fs::exists(folder_ / "out/Postcard_1-3.zip")) {
            EXPECT_TRUE(Contents(folder_ / "out/Postcard_1-3.zip") == reference_) << "the container is not whole";
        }
        EXPECT_EQ(ShownSettings(), savedSettings_);
        if (!killed) EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }

    static ino_t FileNumber(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }

    void NoteFiles() {
        deliveredBefore_ = FileNumber(Delivered());
        containerBefore_ = FileNumber(folder_ / "out/Postcard_1-3.zip");
    }

    void RunFault(long n, const std::string& what) {
        const std::string name = std::to_string(n) + ":" + what;
        NoteFiles();
        const vdptest::ProgramRun run = Job(name);
        lastHit_ = run.output.find("file fault: operation") != std::string::npos;
        if (what == "kill" && lastHit_) {
            EXPECT_NE(run.exitCode, 0) << name << "\n" << run.output;
            CheckRun(run, name, true);
            // The next run finds what the killed one left and removes it.
            NoteFiles();
            const vdptest::ProgramRun rerun = Job("");
            EXPECT_EQ(rerun.exitCode, 0) << name << " rerun\n" << rerun.output;
            CheckRun(rerun, name + " rerun", false);
        } else {
            CheckRun(run, name, false);
        }
    }

    vdptest::TempFolder folder_;
    std::string savedSettings_;
    std::string reference_;
    bool lastHit_ = false;
    ino_t deliveredBefore_ = 0;
    ino_t containerBefore_ = 0;
};

TEST_F(VdphostFileFaultTest, EveryFailedFileOperationLeavesOutputAndSettingsSound) {
    const bool all = std::getenv("VDP_FILE_FAULT_ALL") != nullptr;
    const std::vector<std::string> faults =
        all ? std::vector<std::string>{"ENOSPC", "EIO", "EACCES", "kill"} : std::vector<std::string>{"ENOSPC", "kill"};
    for (const std::string& fault : faults) {
        // A spread of n in ./run test: every third fault, every fifth kill.
        const long step = all ? 1 : fault == "kill" ? 5 : 3;
        long n = fault == "kill" ? 2 : 1;
        int runs = 0;
        for (lastHit_ = true; lastHit_ && !HasFatalFailure(); n += step) {
            RunFault(n, fault);
            ++runs;
            if (HasFailure()) return;  // the first faulty n is the one to read
        }
        EXPECT_GT(runs, 10) << fault << ": the job takes more file operations than that";
    }
}

}  // namespace
