// Settings files at start-up, as a server meets them through bin/vdphost: a
// file the server cannot read is left as it is (the run uses the defaults,
// and says so); a file it refuses is kept beside it before the defaults
// replace it, and the message says what was wrong. Also: a data source that
// cannot be read is a failed job, and two jobs at once share the temp-files
// folder without harm.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/postcard_job.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using vdptest::ProgramRun;
using vdptest::ReadFileBytes;

constexpr size_t kRecordSize = 834'900;

class VdphostSettingsFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vdptest::PreparePostcardJob(folder_.path(), 3));
        std::ofstream(folder_ / "job.json") << R"({"document": "postcard_merge.json", "data": "postcard_data.csv",
            "pictureFields": {"34": "Photo"}, "options": {"baseJobName": "Postcard", "jobFolder": "out"}})";
    }

    std::string Config() const { return folder_ / "roaming/Corvane/Config"; }
    std::string DriverFile() const { return Config() + "/KVN TG VPS Driver.prf"; }
    std::string JolexFile() const { return Config() + "/KVN Jolex.prf"; }

    // `prefix` runs the program (a limit, fewer rights).
    ProgramRun RunJob(const std::string& prefix = "") {
        return vdptest::RunProgram(prefix + "timeout 300 '" + VDP_BUILD_DIR + "/bin/vdphost' job '" +
                                   folder_ / "job.json" + "' --quiet --roaming-folder '" + folder_ / "roaming" +
                                   "' 2>&1");
    }

    // A whole settings file as the driver writes it (zip container on).
    std::string SavedSettings() {
        const ProgramRun set = vdptest::RunProgram("'" + std::string(VDP_BUILD_DIR) +
                                                   "/bin/vespren-settings' --roaming-folder '" + folder_ / "roaming" +
                                                   "' set createZipContainer=1 2>&1");
        EXPECT_EQ(set.exitCode, 0) << set.output;
        return ReadFileBytes(DriverFile());
    }

    static void Write(const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }

    vdptest::TempFolder folder_;
};

// Runs without the right to read what its permissions deny, also as root:
// the bounding set no longer holds the capabilities that override them.
std::string WithoutOverridingPermissions() {
    return geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search " : "";
}

struct DamagedSettings {
    const char* name;
    void (*damage)(std::string& record);
    std::vector<const char*> messages;  // start-up alerts, in order
};

void PrintTo(const DamagedSettings& c, std::ostream* os) { *os << c.name; }

class VdphostDamagedSettingsTest : public VdphostSettingsFilesTest,
                                   public ::testing::WithParamInterface<DamagedSettings> {};

TEST_P(VdphostDamagedSettingsTest, IsKeptBesideTheDefaultsAndNamed) {
    const std::string saved = SavedSettings();
    ASSERT_EQ(saved.size(), kRecordSize);
    // An earlier copy is there already: it is never replaced.
    Write(DriverFile() + ".bak", "an earlier copy");
    std::string damaged = saved;
    GetParam().damage(damaged);
    Write(DriverFile(), damaged);

    const ProgramRun run = RunJob();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    for (const char* message : GetParam().messages)
        EXPECT_NE(run.output.find(message), std::string::npos) << message << run.output;
    EXPECT_NE(run.output.find("The old file was kept as \"" + DriverFile() + ".bak.2\".\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(ReadFileBytes(DriverFile() + ".bak"), "an earlier copy");
    EXPECT_EQ(ReadFileBytes(DriverFile() + ".bak.2"), damaged);
    // The run wrote the defaults: no zip container was made.
    EXPECT_EQ(ReadFileBytes(DriverFile()).size(), kRecordSize);
    EXPECT_FALSE(fs::exists(folder_ / "out/Postcard_1-3.zip"));
    EXPECT_TRUE(fs::exists(folder_ / "out/Postcard_1-3.vps"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, VdphostDamagedSettingsTest,
    ::testing::Values(
        DamagedSettings{"CutShort", [](std::string& d) { d.resize(4096); },
                        {"holds 4096 of the record's 834900 bytes (it was cut short) and has been replaced by the "
                         "default settings."}},
        DamagedSettings{"OtherVersion", [](std::string& d) { d[32] = static_cast<char>(179); },
                        {"start-up warning: The preferences file of Vespren was written by another version and has "
                         "been replaced by the default settings.",
                         "was written by another version (it holds \"Vespren\" version 179; this one reads "
                         "\"Vespren\" version 180)."}},
        DamagedSettings{"OptimiserModeOutOfRange", [](std::string& d) { d[0x4a648 + 0xb38] = 9; },
                        {"holds a setting outside the values Vespren can work with and has been replaced by the "
                         "default settings."}}),
    [](const ::testing::TestParamInfo<DamagedSettings>& info) { return std::string(info.param.name); });

// Files the server may not read: both plug-ins run on their defaults for the
// run, say so, and leave the files exactly as they were.
TEST_F(VdphostSettingsFilesTest, UnreadableSettingsAreLeftAsTheyAre) {
    const std::string saved = SavedSettings();
    const std::string jolex = "<?xml version=\"1.0\" ?><configuration><signature>Jolex</signature></configuration>";
    Write(JolexFile(), jolex);
    for (const std::string& file : {DriverFile(), JolexFile()}) fs::permissions(file, fs::perms::none);

    const ProgramRun run = RunJob(WithoutOverridingPermissions());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("start-up warning: The preferences file \"" + DriverFile() +
                              "\" cannot be read (Permission denied). Vespren uses its default settings until the "
                              "next start and leaves the file as it is.\n"),
              std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find("start-up warning: The Jolex preferences file \"" + JolexFile() +
                              "\" cannot be read (Permission denied)."),
              std::string::npos)
        << run.output;
    for (const std::string& file : {DriverFile(), JolexFile()}) {
        EXPECT_EQ(fs::status(file).permissions(), fs::perms::none) << file;
        fs::permissions(file, fs::perms::owner_read);
    }
    EXPECT_EQ(ReadFileBytes(DriverFile()), saved);
    EXPECT_EQ(ReadFileBytes(JolexFile()), jolex);
    EXPECT_FALSE(fs::exists(DriverFile() + ".bak"));
    EXPECT_FALSE(fs::exists(JolexFile() + ".bak"));
    // The run used the defaults: no zip container.
    EXPECT_TRUE(fs::exists(folder_ / "out/Postcard_1-3.vps"));
    EXPECT_FALSE(fs::exists(folder_ / "out/Postcard_1-3.zip"));
}

// A pipe where Jolex keeps its preferences: start-up is not held waiting for
// a writer; the job runs and the pipe stays.
TEST_F(VdphostSettingsFilesTest, APipeAtTheJolexPreferencesDoesNotHoldTheStart) {
    fs::create_directories(Config());
    ASSERT_EQ(mkfifo(JolexFile().c_str(), 0600), 0);
    const ProgramRun run = RunJob();
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("start-up warning: The Jolex preferences file \"" + JolexFile() +
                              "\" cannot be read (it is not a regular file)."),
              std::string::npos)
        << run.output;
    EXPECT_EQ(fs::status(JolexFile()).type(), fs::file_type::fifo);
}

// Data the merge cannot read is a failed job, not a bad argument.
TEST_F(VdphostSettingsFilesTest, DataThatCannotBeReadFailsTheJobWithExitCode1) {
    for (const char* data : {"", "Name,Photo\n\"Ann,a.jpg\n"}) {
        Write(folder_ / "postcard_data.csv", data);
        const ProgramRun run = RunJob();
        EXPECT_EQ(run.exitCode, 1) << data << "\n" << run.output;
        EXPECT_NE(run.output.find("vdphost: job failed: "), std::string::npos) << run.output;
    }
}

// Two jobs at once on one server, sharing the temp-files folder the
// optimiser relinks placed files into: each finds the copy whole, neither
// draws a placeholder, and no half or hidden copy is left there.
TEST_F(VdphostSettingsFilesTest, TwoJobsAtOnceShareTheTempFilesFolder) {
    vdptest::TempFolder other;
    ASSERT_TRUE(vdptest::PreparePostcardJob(other.path(), 3));
    fs::copy_file(folder_ / "job.json", other / "job.json");
    const std::string tempFiles = folder_ / "roaming/Corvane/Tallowgrain/TempFiles";
    for (int round = 0; round < 3; ++round) {
        fs::remove_all(tempFiles);
        const std::string command = [&](const std::string& job) {
            return "'" + std::string(VDP_BUILD_DIR) + "/bin/vdphost' job '" + job + "/job.json' --quiet --roaming-folder '" +
                   folder_ / "roaming" + "' > '" + job + "/output.txt' 2>&1; echo $? > '" + job + "/status.txt'";
        }(other.path());
        const ProgramRun both = vdptest::RunProgram("(" + command + ") & " + "'" + std::string(VDP_BUILD_DIR) +
                                                    "/bin/vdphost' job '" + folder_ / "job.json" +
                                                    "' --quiet --roaming-folder '" + folder_ / "roaming" +
                                                    "' 2>&1; wait");
        EXPECT_EQ(both.exitCode, 0) << both.output;
        EXPECT_EQ(both.output.find("placeholder"), std::string::npos) << both.output;
        const std::string second = ReadFileBytes(other / "output.txt");
        EXPECT_EQ(ReadFileBytes(other / "status.txt"), "0\n") << second;
        EXPECT_EQ(second.find("placeholder"), std::string::npos) << second;
        ASSERT_TRUE(fs::is_regular_file(tempFiles + "/logo.eps")) << "the logo was relinked";
        for (const auto& entry : fs::directory_iterator(tempFiles)) {
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
            EXPECT_EQ(ReadFileBytes(entry.path()), ReadFileBytes(folder_ / entry.path().filename())) << entry.path();
        }
    }
}

}  // namespace
