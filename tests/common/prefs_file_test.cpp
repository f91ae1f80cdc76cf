// The preferences record file of a plug-in: where it lives, what is taken
// from it, when the defaults replace it and when the user is warned. The
// test plug-in's record (test_identity.cpp): "CommonTests", version 7, 64
// bytes, "DFLT" at offset 40 in its defaults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/config_folder.h"
#include "common/prefs_file.h"
#include "host/session.h"
#include "kvn/memory_service.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr const char* kWarningKey = "0x7E5700kTESTPrefsResetKey";

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

// A record as the test plug-in would write it, with a marker behind the header.
// A file of another size is that record cut or extended.
Bytes Record(const std::string& name, int32_t version, uint8_t resetByte = 0, size_t size = 64) {
    Bytes bytes(std::max<size_t>(size, 64), 0);
    bytes[0] = static_cast<uint8_t>(name.size());
    std::memcpy(bytes.data() + 1, name.data(), name.size());
    std::memcpy(bytes.data() + 32, &version, 4);
    bytes[36] = resetByte;
    for (size_t i = 37; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    bytes.resize(size);
    return bytes;
}

Bytes Defaults() {
    Bytes bytes(64, 0);
    bytes[0] = 11;
    std::memcpy(bytes.data() + 1, "CommonTests", 11);
    const int32_t version = 7;
    std::memcpy(bytes.data() + 32, &version, 4);
    std::memcpy(bytes.data() + 40, "DFLT", 4);
    return bytes;
}

vdptest::TestHostOptions WithMemoryService() {
    vdptest::TestHostOptions options;
    options.plugIns = {vdptest::kMemoryPlugIn};
    return options;
}

class PrefsFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(control_) << "the memory service did not load";
        std::memset(ThisPlugInPrefs().record, 0xCC, ThisPlugInPrefs().recordSize);
    }
    void TearDown() override { control_->FailAllocation(0); }

    std::string RoamingFile() const { return host_.RoamingFolder() + "/Corvane/Config/KVN Common Tests.prf"; }
    std::string AppConfig() const { return host_.AppFolder() + "/Plug-Ins/Corvane/Config"; }
    Bytes Memory() const {
        const auto* p = static_cast<const uint8_t*>(ThisPlugInPrefs().record);
        return Bytes(p, p + ThisPlugInPrefs().recordSize);
    }
    std::vector<std::string> Warnings() {
        std::vector<std::string> keys;
        for (const host::AlertRecord& a : host_->Alerts())
            if (a.kind == host::CAlert::Kind::Warning) keys.push_back(a.key);
        return keys;
    }

    vdptest::TestHost host_{WithMemoryService()};
    host::InterfacePtr<kvn::IKVNMemoryControl> control_{host::GetExecutionContextSession(),
                                                         kvn::IID_IKVNMEMORYCONTROL};
};

TEST_F(PrefsFileTest, HeaderLayout) {
    static_assert(sizeof(PrefsRecordHeader) == 37);
    EXPECT_EQ(offsetof(PrefsRecordHeader, version), 32u);
    EXPECT_EQ(offsetof(PrefsRecordHeader, resetByte), 36u);
}

TEST_F(PrefsFileTest, NoFileGivesTheDefaultsAndWritesThem) {
    LoadPrefsAtStartup();
    EXPECT_EQ(ConfigFolderFlag(), 0);
    EXPECT_EQ(Memory(), Defaults());
    EXPECT_EQ(ReadFile(RoamingFile()), Defaults());
    EXPECT_TRUE(Warnings().empty());
}

// What is taken from a file, and what replaces it.
TEST_F(PrefsFileTest, FileContents) {
    Bytes shortMatching = Record("CommonTests", 7, 9, 38);
    Bytes shortMatchingTaken = Defaults();
    std::copy(shortMatching.begin(), shortMatching.end(), shortMatchingTaken.begin());
    Bytes oversizedName = Record("CommonTests", 7);
    oversizedName[0] = 200;  // a count the 32-byte field cannot hold
    // The name compares up to its first zero byte, so zero padding inside the
    // count still names the record.
    Bytes zeroPadded = Record("CommonTests", 7, 0, 36);
    zeroPadded[0] = 31;
    Bytes zeroPaddedTaken = Defaults();
    std::copy(zeroPadded.begin(), zeroPadded.end(), zeroPaddedTaken.begin());
    struct Case {
        const char* name;
        Bytes file;
        Bytes taken;  // the record afterwards, and the file rewritten from it
        bool warned;
    } cases[] = {
        {"matching, reset byte kept", Record("CommonTests", 7, 5), Record("CommonTests", 7, 5), false},
        {"longer file: the record's size is read", Record("CommonTests", 7, 1, 100), Record("CommonTests", 7, 1),
         false},
        {"short matching file: defaults behind its end", shortMatching, shortMatchingTaken, false},
        {"other version", Record("CommonTests", 6, 5), Defaults(), true},
        {"other name", Record("CommonTest", 7), Defaults(), true},
        {"name differs in case", Record("commontests", 7), Defaults(), true},
        {"name count above 31", oversizedName, Defaults(), true},
        {"name count covering zero padding", zeroPadded, zeroPaddedTaken, false},
        {"too short to hold a version", Record("CommonTests", 7, 0, 20), Defaults(), true},
        {"empty file", Bytes{}, Defaults(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_->ClearAlerts();
        WriteFile(RoamingFile(), c.file);
        LoadPrefsAtStartup();
        EXPECT_EQ(Memory(), c.taken);
        EXPECT_EQ(ReadFile(RoamingFile()), c.taken);
        EXPECT_EQ(Warnings(), c.warned ? std::vector<std::string>{kWarningKey} : std::vector<std::string>{});
        // A second start finds a matching file and says nothing.
        host_->ClearAlerts();
        LoadPrefsAtStartup();
        EXPECT_EQ(Memory(), c.taken);
        EXPECT_TRUE(Warnings().empty());
    }
}

TEST_F(PrefsFileTest, ApplicationConfigFolderWins) {
    fs::create_directories(AppConfig());
    LoadPrefsAtStartup();
    EXPECT_EQ(ConfigFolderFlag(), 1);
    EXPECT_EQ(ReadFile(AppConfig() + "/KVN Common Tests.prf"), Defaults());
    EXPECT_FALSE(fs::exists(host_.RoamingFolder() + "/Corvane"));

    host::IDFile base;
    GetBaseFolder(&base);
    EXPECT_EQ(base.GetPath(), host_.AppFolder() + "/Plug-Ins/Corvane");
}

TEST_F(PrefsFileTest, TheChoiceHoldsUntilTheNextStart) {
    LoadPrefsAtStartup();
    fs::create_directories(AppConfig());
    WritePrefs();
    EXPECT_FALSE(fs::exists(AppConfig() + "/KVN Common Tests.prf"));
    LoadPrefsAtStartup();
    EXPECT_TRUE(fs::exists(AppConfig() + "/KVN Common Tests.prf"));
}

TEST_F(PrefsFileTest, NoBufferGivesTheDefaultsWithoutAWarning) {
    WriteFile(RoamingFile(), Record("CommonTests", 7, 3));
    control_->FailAllocation(1);
    SetConfigFolderFlag(0);
    DetectConfigFolder();
    ReadPrefs();
    EXPECT_EQ(Memory(), Defaults());
    EXPECT_EQ(ReadFile(RoamingFile()), Defaults());
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(PrefsFileTest, WritesAreChangesOfTheRecordInMemory) {
    LoadPrefsAtStartup();
    static_cast<uint8_t*>(ThisPlugInPrefs().record)[50] = 0x5A;
    WritePrefs();
    EXPECT_EQ(ReadFile(RoamingFile())[50], 0x5A);
}

// A record that creates no folders is never written while its folder is missing.
TEST_F(PrefsFileTest, WithoutFolderCreationNothingIsWritten) {
    PrefsTraits traits = ThisPlugInPrefs();
    traits.createFolders = false;
    SetConfigFolderFlag(0);
    DetectConfigFolder();
    EXPECT_EQ(ReadPrefsRecord(traits), 0);
    EXPECT_EQ(WritePrefsRecord(traits), 0);
    EXPECT_EQ(Memory(), Defaults());
    EXPECT_FALSE(fs::exists(host_.RoamingFolder() + "/Corvane"));

    fs::create_directories(host_.RoamingFolder() + "/Corvane/Config");
    EXPECT_EQ(WritePrefsRecord(traits), 0);
    EXPECT_EQ(ReadFile(RoamingFile()), Defaults());
}

}  // namespace
