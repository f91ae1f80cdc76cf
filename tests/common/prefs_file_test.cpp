// The preferences record file of a plug-in: where it lives, what is taken
// from it, when the defaults replace it and when the user is warned. The
// test plug-in's record (test_identity.cpp): "CommonTests", version 7, 64
// bytes, "DFLT" at offset 40 in its defaults.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <functional>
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
    std::vector<std::string> Notes() {
        std::vector<std::string> texts;
        for (const host::AlertRecord& a : host_->Alerts())
            if (a.kind == host::CAlert::Kind::Information) texts.push_back(a.text);
        return texts;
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

// What is taken from a file, and what replaces it. A file that is refused is
// kept beside it first; the warning says what was wrong.
TEST_F(PrefsFileTest, FileContents) {
    Bytes oversizedName = Record("CommonTests", 7);
    oversizedName[0] = 200;  // a count the 32-byte field cannot hold
    // The name compares up to its first zero byte, so zero padding inside the
    // count still names the record.
    Bytes zeroPadded = Record("CommonTests", 7, 0);
    zeroPadded[0] = 31;
    enum class Outcome {
        kTaken,         // the file's record, no word
        kDefaults,      // the defaults, no word (nothing to lose)
        kOtherVersion,  // the deliverable's warning, a note of the kept copy
        kRefused,       // a warning saying what was wrong and where the copy is
    };
    struct Case {
        const char* name;
        Bytes file;
        Outcome outcome;
        const char* fault;  // what the message says was wrong
    } cases[] = {
        {"matching, reset byte kept", Record("CommonTests", 7, 5), Outcome::kTaken, ""},
        {"longer file: the record's size is read", Record("CommonTests", 7, 1, 100), Outcome::kTaken, ""},
        {"name count covering zero padding", zeroPadded, Outcome::kTaken, ""},
        {"empty file", Bytes{}, Outcome::kDefaults, ""},
        {"other version", Record("CommonTests", 6, 5), Outcome::kOtherVersion,
         "was written by another version (it holds \"CommonTests\" version 6; this one reads \"CommonTests\" version 7)"},
        {"other name", Record("CommonTest", 7), Outcome::kOtherVersion, "it holds \"CommonTest\" version 7"},
        {"name differs in case", Record("commontests", 7), Outcome::kOtherVersion, "it holds \"commontests\""},
        {"name count above 31", oversizedName, Outcome::kOtherVersion, "it holds an unreadable name"},
        {"short matching file", Record("CommonTests", 7, 9, 38), Outcome::kRefused,
         "holds 38 of the record's 64 bytes (it was cut short) and has been replaced by the default settings"},
        {"too short to hold a version", Record("CommonTests", 7, 0, 20), Outcome::kRefused,
         "holds 20 of the record's 64 bytes"},
    };
    const std::string kept = RoamingFile() + ".bak";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host_->ClearAlerts();
        fs::remove(kept);
        WriteFile(RoamingFile(), c.file);
        LoadPrefsAtStartup();
        // A taken file gives the record's size of its bytes.
        const Bytes taken = c.outcome == Outcome::kTaken ? Bytes(c.file.begin(), c.file.begin() + 64) : Defaults();
        EXPECT_EQ(Memory(), taken);
        EXPECT_EQ(ReadFile(RoamingFile()), taken);
        const std::vector<std::string> warnings = Warnings();
        const std::vector<std::string> notes = Notes();
        switch (c.outcome) {
            case Outcome::kTaken:
            case Outcome::kDefaults:
                EXPECT_TRUE(warnings.empty());
                EXPECT_TRUE(notes.empty());
                EXPECT_FALSE(fs::exists(kept));
                break;
            case Outcome::kOtherVersion:
                EXPECT_EQ(warnings, std::vector<std::string>{kWarningKey});
                ASSERT_EQ(notes.size(), 1u);
                EXPECT_NE(notes[0].find(c.fault), std::string::npos) << notes[0];
                EXPECT_NE(notes[0].find("The old file was kept as \"" + kept + "\"."), std::string::npos) << notes[0];
                EXPECT_EQ(ReadFile(kept), c.file);
                break;
            case Outcome::kRefused:
                ASSERT_EQ(warnings.size(), 1u);
                EXPECT_NE(warnings[0].find("The preferences file \"" + RoamingFile() + "\" " + c.fault),
                          std::string::npos)
                    << warnings[0];
                EXPECT_NE(warnings[0].find("The old file was kept as \"" + kept + "\"."), std::string::npos);
                EXPECT_EQ(ReadFile(kept), c.file);
                break;
        }
        // A second start finds a matching file and says nothing.
        host_->ClearAlerts();
        LoadPrefsAtStartup();
        EXPECT_EQ(Memory(), taken);
        EXPECT_TRUE(Warnings().empty());
    }
}

// Every refused file is kept: a later copy never replaces an earlier one,
// and a copy keeps the file's permissions.
TEST_F(PrefsFileTest, EachRefusedFileIsKeptUnderANameOfItsOwn) {
    const Bytes first = Record("CommonTests", 5);
    const Bytes second = Record("CommonTests", 7, 0, 40);
    WriteFile(RoamingFile(), first);
    fs::permissions(RoamingFile(), fs::perms::owner_read | fs::perms::owner_write);
    LoadPrefsAtStartup();
    WriteFile(RoamingFile(), second);
    LoadPrefsAtStartup();
    EXPECT_EQ(ReadFile(RoamingFile() + ".bak"), first);
    EXPECT_EQ(fs::status(RoamingFile() + ".bak").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ReadFile(RoamingFile() + ".bak.2"), second);
    EXPECT_EQ(ReadFile(RoamingFile()), Defaults());
}

// A file that is there but cannot be read is no first start: the session
// runs on the defaults and the file stays as it is, also when the record is
// saved later in the session. The next start that can read it takes it.
TEST_F(PrefsFileTest, AFileThatCannotBeReadIsLeftAloneForTheSession) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* fault;
    } cases[] = {
        {"a folder at the path", [&] { fs::create_directories(RoamingFile()); }, "is not a regular file"},
        {"a pipe at the path",
         [&] {
             fs::create_directories(fs::path(RoamingFile()).parent_path());
             ASSERT_EQ(mkfifo(RoamingFile().c_str(), 0600), 0);
         },
         "is not a regular file"},
        {"a link that loops",
         [&] {
             fs::create_directories(fs::path(RoamingFile()).parent_path());
             fs::create_symlink(RoamingFile(), RoamingFile());
         },
         "cannot be read (Too many levels of symbolic links)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(host_.RoamingFolder() + "/Corvane");
        host_->ClearAlerts();
        c.make();
        const fs::file_status before = fs::symlink_status(RoamingFile());
        LoadPrefsAtStartup();
        EXPECT_EQ(Memory(), Defaults());
        ASSERT_EQ(Warnings().size(), 1u);
        EXPECT_EQ(Warnings()[0], "The preferences file \"" + RoamingFile() + "\" " + c.fault +
                                     ". CommonTests uses its default settings until the next start and leaves the file "
                                     "as it is.");
        WritePrefs();
        EXPECT_EQ(fs::symlink_status(RoamingFile()).type(), before.type());
        EXPECT_FALSE(fs::exists(RoamingFile() + ".bak"));
    }
    fs::remove_all(host_.RoamingFolder() + "/Corvane");
    WriteFile(RoamingFile(), Record("CommonTests", 7, 3));
    host_->ClearAlerts();
    LoadPrefsAtStartup();
    EXPECT_EQ(Memory(), Record("CommonTests", 7, 3));
    EXPECT_TRUE(Warnings().empty());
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

// Without a buffer the file cannot be read: it is left as it is.
TEST_F(PrefsFileTest, NoBufferLeavesTheFileAlone) {
    WriteFile(RoamingFile(), Record("CommonTests", 7, 3));
    control_->FailAllocation(1);
    SetConfigFolderFlag(0);
    DetectConfigFolder();
    ReadPrefs();
    WritePrefs();
    EXPECT_EQ(Memory(), Defaults());
    EXPECT_EQ(ReadFile(RoamingFile()), Record("CommonTests", 7, 3));
    ASSERT_EQ(Warnings().size(), 1u);
    EXPECT_NE(Warnings()[0].find("cannot be read (no memory for it)"), std::string::npos);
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
