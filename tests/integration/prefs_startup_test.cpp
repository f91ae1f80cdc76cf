// The preferences files of Plenwise and Foldwright through whole host
// sessions: written at every start, reset with one warning when foreign, kept
// byte for byte when they match, and placed in the application's Config
// folder when a site provides one.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "host/host_runtime.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr const char* kVesprenFile = "KVN TG VPS Driver.prf";
constexpr const char* kPlenwiseFile = "KVN Plenwise.prf";
constexpr const char* kFoldwrightFile = "KVN Foldwright Module.prf";
constexpr const char* kPlenwiseWarning = "0x11b800kPLNWPrefsResetMessageKey";
constexpr const char* kFoldwrightWarning = "0x1E6400kFLDWMsgStr1Key";

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void PutPString(Bytes& bytes, size_t at, const std::string& text) {
    bytes[at] = static_cast<uint8_t>(text.size());
    std::memcpy(bytes.data() + at + 1, text.data(), text.size());
}

void PutInt32(Bytes& bytes, size_t at, int32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
void PutInt16(Bytes& bytes, size_t at, int16_t v) { std::memcpy(bytes.data() + at, &v, 2); }

// The files a fresh installation writes, built here byte by byte.
Bytes PlenwiseDefaults() {
    Bytes b(52, 0);
    PutPString(b, 0, "Plenwise");
    PutInt32(b, 32, 116);
    return b;
}

Bytes FoldwrightDefaults() {
    Bytes b(308, 0);
    PutPString(b, 0, "Tallowgrain Foldwright");
    PutInt32(b, 32, 2);
    PutPString(b, 48, "Test Data");
    PutInt16(b, 304, 1);
    b[306] = 1;
    b[307] = 1;
    return b;
}

// One host session over folders that outlive it: start-up in the
// constructor, shutdown in the destructor.
class Session {
public:
    Session(const std::string& appFolder, const std::string& roamingFolder) {
        host::HostOptions options;
        options.applicationFolder = appFolder;
        options.roamingFolder = roamingFolder;
        options.virtualClock = true;
        host_ = std::make_unique<host::Host>(std::move(options));
        for (const char* plugIn : {vdptest::kMemoryPlugIn, vdptest::kPlenwisePlugIn, vdptest::kFoldwrightPlugIn})
            EXPECT_TRUE(host_->LoadPlugIn(vdptest::BuildPlugInPath(plugIn))) << plugIn;
        host_->Startup();
    }
    ~Session() { host_->Shutdown(); }

    std::vector<std::string> Warnings() const {
        std::vector<std::string> keys;
        for (const host::AlertRecord& a : host_->Alerts())
            if (a.kind == host::CAlert::Kind::Warning) keys.push_back(a.key);
        return keys;
    }

private:
    std::unique_ptr<host::Host> host_;
};

class PrefsStartupTest : public ::testing::Test {
protected:
    std::string RoamingConfig() const { return roaming_.path() + "/Corvane/Config"; }
    std::string AppConfig() const { return app_.path() + "/Plug-Ins/Corvane/Config"; }

    vdptest::TempFolder app_;
    vdptest::TempFolder roaming_;
};

TEST_F(PrefsStartupTest, AFreshStartWritesTheDefaults) {
    {
        Session session(app_.path(), roaming_.path());
        EXPECT_TRUE(session.Warnings().empty());
    }
    EXPECT_EQ(ReadFile(RoamingConfig() + "/" + kPlenwiseFile), PlenwiseDefaults());
    EXPECT_EQ(ReadFile(RoamingConfig() + "/" + kFoldwrightFile), FoldwrightDefaults());
    EXPECT_FALSE(fs::exists(app_.path() + "/Plug-Ins"));
}

TEST_F(PrefsStartupTest, AnOlderPlenwiseFileIsResetWithOneWarning) {
    { Session first(app_.path(), roaming_.path()); }
    const std::string file = RoamingConfig() + "/" + kPlenwiseFile;
    Bytes older = ReadFile(file);
    ASSERT_EQ(older.size(), 52u);
    PutInt32(older, 32, 115);
    older[36] = 1;
    older[48] = 9;
    WriteFile(file, older);
    {
        Session second(app_.path(), roaming_.path());
        EXPECT_EQ(second.Warnings(), std::vector<std::string>{kPlenwiseWarning});
    }
    EXPECT_EQ(ReadFile(file), PlenwiseDefaults());
    {
        Session third(app_.path(), roaming_.path());
        EXPECT_TRUE(third.Warnings().empty());
    }
}

TEST_F(PrefsStartupTest, AnEmptyFileGivesTheDefaultsWithoutAWarning) {
    fs::create_directories(RoamingConfig());
    WriteFile(RoamingConfig() + "/" + kPlenwiseFile, {});
    WriteFile(RoamingConfig() + "/" + kFoldwrightFile, {});
    {
        Session session(app_.path(), roaming_.path());
        EXPECT_TRUE(session.Warnings().empty());
    }
    EXPECT_EQ(ReadFile(RoamingConfig() + "/" + kPlenwiseFile), PlenwiseDefaults());
    EXPECT_EQ(ReadFile(RoamingConfig() + "/" + kFoldwrightFile), FoldwrightDefaults());
}

TEST_F(PrefsStartupTest, AMatchingFoldwrightFileSurvivesByteForByte) {
    fs::create_directories(RoamingConfig());
    Bytes custom = FoldwrightDefaults();
    custom[36] = 0x7F;  // the reset byte is kept as read
    custom[40] = 0x11;
    PutPString(custom, 48, "Site data");
    PutInt16(custom, 304, -3);
    custom[306] = 4;
    custom[307] = 0;
    WriteFile(RoamingConfig() + "/" + kFoldwrightFile, custom);
    {
        Session session(app_.path(), roaming_.path());
        EXPECT_TRUE(session.Warnings().empty());
    }
    EXPECT_EQ(ReadFile(RoamingConfig() + "/" + kFoldwrightFile), custom);
}

TEST_F(PrefsStartupTest, AForeignFoldwrightFileIsResetWithItsWarning) {
    fs::create_directories(RoamingConfig());
    Bytes foreign = FoldwrightDefaults();
    PutPString(foreign, 0, "Tallowgrain Foldwright Pro");
    foreign[0] = 255;  // a count the name field cannot hold
    WriteFile(RoamingConfig() + "/" + kFoldwrightFile, foreign);
    {
        Session session(app_.path(), roaming_.path());
        EXPECT_EQ(session.Warnings(), std::vector<std::string>{kFoldwrightWarning});
    }
    EXPECT_EQ(ReadFile(RoamingConfig() + "/" + kFoldwrightFile), FoldwrightDefaults());
}

TEST_F(PrefsStartupTest, TheApplicationConfigFolderTakesTheFiles) {
    fs::create_directories(AppConfig());
    { Session session(app_.path(), roaming_.path()); }
    EXPECT_EQ(ReadFile(AppConfig() + "/" + kPlenwiseFile), PlenwiseDefaults());
    EXPECT_EQ(ReadFile(AppConfig() + "/" + kFoldwrightFile), FoldwrightDefaults());
    EXPECT_FALSE(fs::exists(roaming_.path() + "/Corvane"));
}

// bin/vdphost starting all plug-ins while no file can grow (`ulimit -f 0`, as
// a full disk: the writes fail and the program goes on). Every start rewrites
// the three settings files; a failed rewrite must leave each file as the last
// good start wrote it, and the start after that must read its values.
TEST_F(PrefsStartupTest, AStartWhoseWritesFailKeepsAllThreeSettingsFiles) {
    fs::create_directories(RoamingConfig());  // Vespren writes only into an existing folder
    const std::string host = vdptest::ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/vdphost") +
                             " --seconds 0 --quiet --roaming-folder " + vdptest::ShellQuoted(roaming_.path());
    ASSERT_EQ(vdptest::RunProgram(host + " >/dev/null 2>&1").exitCode, 0);
    // Saved values no default holds: the reset byte is kept as read, and the
    // defaults set it to 0.
    constexpr size_t kResetByte = 36;
    constexpr uint8_t kSaved = 0x55;
    std::vector<std::pair<std::string, Bytes>> saved;
    for (const char* name : {kVesprenFile, kPlenwiseFile, kFoldwrightFile}) {
        const std::string path = RoamingConfig() + "/" + name;
        Bytes bytes = ReadFile(path);
        ASSERT_GT(bytes.size(), kResetByte) << name;
        bytes[kResetByte] = kSaved;
        WriteFile(path, bytes);
        saved.emplace_back(path, bytes);
    }

    // The host itself turns an over-size write into a failed write, as a full
    // disk would fail it: the start must end normally with nothing replaced.
    EXPECT_EQ(vdptest::RunProgram("sh -c " + vdptest::ShellQuoted("ulimit -f 0; exec " + host) + " >/dev/null 2>&1")
                  .exitCode,
              0);
    for (const auto& [path, bytes] : saved) EXPECT_EQ(ReadFile(path), bytes) << path << " after the failing start";
    for (const fs::directory_entry& entry : fs::directory_iterator(RoamingConfig()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << "a temporary file stays: " << entry.path();

    ASSERT_EQ(vdptest::RunProgram(host + " >/dev/null 2>&1").exitCode, 0);
    for (const auto& [path, bytes] : saved) EXPECT_EQ(ReadFile(path), bytes) << path << " after the next start";
}

}  // namespace
