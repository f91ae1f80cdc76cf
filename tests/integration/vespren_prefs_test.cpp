// Vespren's settings file through whole host sessions: the 834,900-byte
// record with its defaults, written only into an existing configuration
// folder, and a foreign file replaced after one warning.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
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

constexpr const char* kFileName = "KVN TG VPS Driver.prf";
constexpr size_t kRecordSize = 834'900;
const std::string kForeignWarning =
    "The preferences file of Vespren was written by another version and has been replaced by the default settings.";

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Reads little-endian fields with Python's struct module, apart from the
// driver's own record description.
std::string PythonFields(const std::string& path) {
    const std::string command =
        "python3 -c \"import struct,sys; d=open(sys.argv[1],'rb').read(); "
        "print(len(d), d[1:1+d[0]].decode(), *struct.unpack_from('<i', d, 32), *struct.unpack_from('<ii', d, 0x34), "
        "d[0x3c], *struct.unpack_from('<i', d, 304712 + 0x928), d[556648 + 0x1449])\" " + vdptest::ShellQuoted(path);
    return vdptest::RunProgram(command).output;
}

class Session {
public:
    Session(const std::string& app, const std::string& roaming) {
        host::HostOptions options;
        options.applicationFolder = app;
        options.roamingFolder = roaming;
        options.virtualClock = true;
        host_ = std::make_unique<host::Host>(std::move(options));
        for (const char* plugIn : {vdptest::kMemoryPlugIn, vdptest::kVesprenPlugIn})
            EXPECT_TRUE(host_->LoadPlugIn(vdptest::BuildPlugInPath(plugIn))) << plugIn;
        host_->Startup();
    }
    ~Session() {
        host_->Shutdown();
        EXPECT_TRUE(host_->Audit().empty());
    }
    std::vector<std::string> Warnings() const {
        std::vector<std::string> texts;
        for (const host::AlertRecord& a : host_->Alerts())
            if (a.kind == host::CAlert::Kind::Warning) texts.push_back(a.text);
        return texts;
    }

private:
    std::unique_ptr<host::Host> host_;
};

class VesprenPrefsTest : public ::testing::Test {
protected:
    std::string Config() const { return roaming_.path() + "/Corvane/Config"; }
    std::string File() const { return Config() + "/" + kFileName; }
    vdptest::TempFolder app_;
    vdptest::TempFolder roaming_;
};

TEST_F(VesprenPrefsTest, AFirstStartWritesTheWholeRecordWithItsDefaults) {
    fs::create_directories(Config());
    {
        Session session(app_.path(), roaming_.path());
        EXPECT_TRUE(session.Warnings().empty());
    }
    const Bytes record = ReadFile(File());
    ASSERT_EQ(record.size(), kRecordSize);
    // size, name, version, page-set mode and count, roll-back, VPS line feed, imposition switch
    EXPECT_EQ(PythonFields(File()), "834900 Vespren 180 1 0 1 2 1\n");
    EXPECT_EQ(record[36], 0);
}

TEST_F(VesprenPrefsTest, WithoutAConfigFolderNoFileIsWritten) {
    { Session session(app_.path(), roaming_.path()); }
    EXPECT_FALSE(fs::exists(Config()));
    EXPECT_FALSE(fs::exists(app_.path() + "/Plug-Ins/Corvane/Config"));
    EXPECT_TRUE(fs::is_directory(roaming_.path() + "/Corvane/Imposition"));
}

TEST_F(VesprenPrefsTest, AForeignFileIsReplacedAfterOneWarning) {
    fs::create_directories(Config());
    { Session first(app_.path(), roaming_.path()); }
    const Bytes defaults = ReadFile(File());
    Bytes foreign = defaults;
    const int32_t olderVersion = 179;
    std::memcpy(foreign.data() + 32, &olderVersion, 4);
    foreign[0x34] = 3;
    std::ofstream(File(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(foreign.data()), static_cast<std::streamsize>(foreign.size()));
    {
        Session second(app_.path(), roaming_.path());
        EXPECT_EQ(second.Warnings(), std::vector<std::string>{kForeignWarning});
    }
    EXPECT_EQ(ReadFile(File()), defaults);
    EXPECT_EQ(ReadFile(File() + ".bak"), foreign) << "the refused file is kept beside the new one";
    {
        Session third(app_.path(), roaming_.path());
        EXPECT_TRUE(third.Warnings().empty());
    }
}

// A file with the right header but values the options can never set (they
// would overflow the job's arithmetic or run past a path field) is refused:
// one warning saying so, a copy kept, the defaults, and a file the next start
// takes.
struct UnusableValue {
    const char* name;
    size_t offset;
    int32_t value;
    size_t words = 1;  // the value written this many times, one after another
};

void PrintTo(const UnusableValue& c, std::ostream* os) { *os << c.name; }

class UnusableValueTest : public VesprenPrefsTest, public ::testing::WithParamInterface<UnusableValue> {};

constexpr size_t kVpsBlock = 304'712;

TEST_P(UnusableValueTest, IsRefusedAtReading) {
    fs::create_directories(Config());
    { Session first(app_.path(), roaming_.path()); }
    const Bytes defaults = ReadFile(File());
    Bytes crafted = defaults;
    for (size_t word = 0; word < GetParam().words; ++word)
        std::memcpy(crafted.data() + GetParam().offset + 4 * word, &GetParam().value, 4);
    std::ofstream(File(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(crafted.data()), static_cast<std::streamsize>(crafted.size()));
    {
        // Not "another version": the warning names what is wrong, and where
        // the refused file went.
        Session second(app_.path(), roaming_.path());
        EXPECT_EQ(second.Warnings(),
                  std::vector<std::string>{"The preferences file \"" + File() +
                                           "\" holds a setting outside the values Vespren can work with and has "
                                           "been replaced by the default settings. The old file was kept as \"" +
                                           File() + ".bak\"."});
    }
    EXPECT_EQ(ReadFile(File()), defaults);
    EXPECT_EQ(ReadFile(File() + ".bak"), crafted);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, UnusableValueTest,
    ::testing::Values(UnusableValue{"OptimiserModeMinimum", kVpsBlock + 0xb38, INT32_MIN},
                      UnusableValue{"OptimiserModeZero", kVpsBlock + 0xb38, 0},
                      UnusableValue{"OptimiserModeSix", kVpsBlock + 0xb38, 6},
                      UnusableValue{"BleedMaximum", kVpsBlock + 0x410, INT32_MAX},
                      UnusableValue{"NegativeBleed", kVpsBlock + 0x410, -1},
                      UnusableValue{"NegativePaperWidth", kVpsBlock + 0x208, -65536},
                      UnusableValue{"PageSetModeZero", 0x34, 0}, UnusableValue{"PageSetModeSix", 0x34, 6},
                      UnusableValue{"NegativePageSetCount", 0x38, -5},
                      // A destination folder of 1,024 letters: no terminator in its field.
                      UnusableValue{"UnterminatedDestinationFolder", kVpsBlock + 0xe48, 0x41414141, 256}),
    [](const ::testing::TestParamInfo<UnusableValue>& info) { return std::string(info.param.name); });

}  // namespace
