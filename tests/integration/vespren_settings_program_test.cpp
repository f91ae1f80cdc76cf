// bin/vespren-settings: shows the driver's settings as JSON and changes them
// in the driver's own file; anything the dialog could not set is refused
// with exit 2 and the file left as it was. The file is read back by Python's
// struct module and by a driver that starts on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/host_runtime.h"
#include "support/file_bytes.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Runs bin/vespren-settings as a separate process against a temporary application and roaming
// folder, capturing stdout directly and stderr through a file. Written records are checked field
// by field by Python, which shares no code with the driver, and by starting a host with the
// Vespren plug-in on the same file. Every refusal, whether of bad arguments or of a damaged file,
// must exit with 2, name the problem on stderr and leave the file's bytes and the folder's
// contents as they were. kRecordSize is the length of every complete record.
constexpr size_t kRecordSize = 834'900;

// Adds stderr to what vdptest::RunProgram returns, so refusals can be matched against their
// messages.
struct ProgramRun {
    int exitCode = -1;
    std::string output;  // stdout
    std::string errors;  // stderr
};

using vdptest::ReadFileBytes;
using vdptest::ShellQuoted;

// Turns the helper's string of file bytes into a byte vector that can be compared whole or edited
// at an offset.
Bytes ReadBytes(const std::string& path) {
    const std::string text = ReadFileBytes(path);
    return Bytes(text.begin(), text.end());
}

// The shell sends stderr into errorFile, which is read back after the run; each call overwrites
// it, so errors always belong to the latest command.
ProgramRun RunCommand(const std::string& command, const std::string& errorFile) {
    const vdptest::ProgramRun run = vdptest::RunProgram(command + " 2>" + ShellQuoted(errorFile));
    return ProgramRun{run.exitCode, run.output, ReadFileBytes(errorFile)};
}

class VesprenSettingsProgramTest : public ::testing::Test {
protected:
    // Both folders exist but hold no Corvane folder, so the program alone decides where its file
    // goes.
    void SetUp() override {
        fs::create_directories(folder_ / "app");
        fs::create_directories(folder_ / "roaming");
    }

    // Both folders are always named on the command line; arguments are appended as written, so
    // quotes inside them, as in printerName='Press 2', are resolved by the shell.
    ProgramRun Settings(const std::string& arguments) {
        return RunCommand(ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/vespren-settings") + " --app-folder " +
                              ShellQuoted(folder_ / "app") + " --roaming-folder " + ShellQuoted(folder_ / "roaming") +
                              " " + arguments,
                          folder_ / "stderr.txt");
    }

    // Python, sharing nothing with the driver, evaluates `expression` over
    // the file's bytes `d` with struct imported.
    std::string Python(const std::string& expression, const std::string& file) {
        // The script is rewritten on every call, and its stderr goes to its own file, so the
        // program's last errors stay readable.
        std::ofstream(folder_ / "check.py") << "import json, struct, sys\nd = open(sys.argv[1], 'rb').read()\n"
                                            << "print(" << expression << ")\n";
        return RunCommand("python3 " + ShellQuoted(folder_ / "check.py") + " " + ShellQuoted(file),
                          folder_ / "py-stderr.txt")
            .output;
    }

    std::string RoamingFile() const { return folder_ / "roaming/Corvane/Config/KVN TG VPS Driver.prf"; }
    std::string AppFile() const { return folder_ / "app/Plug-Ins/Corvane/Config/KVN TG VPS Driver.prf"; }

    vdptest::TempFolder folder_;
};

// The JSON is saved to a file, so in Python d is its text and json.loads(d) parses it; the
// expected line holds ten setting values, then the key count 44 and an empty destinationFolder.
TEST_F(VesprenSettingsProgramTest, ShowWithoutAFilePrintsTheDefaultsAndWritesNothing) {
    const ProgramRun run = Settings("show");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    std::ofstream(folder_ / "shown.json") << run.output;
    EXPECT_EQ(Python("*[json.loads(d)[k] for k in ('pageSetMode', 'rollBackAfterBatch', 'lineFeedType', "
                     "'enablePlenwise', 'optimiserMode', 'createZipContainer', 'destinationIndex', "
                     "'impositionSwitch', 'flattenerPresetName', 'paperWidth')], len(json.loads(d)), "
                     "repr(json.loads(d)['destinationFolder'])",
                     folder_ / "shown.json"),
              "1 1 2 1 2 0 1 1 [Medium Resolution] 0 44 ''\n");
    EXPECT_FALSE(fs::exists(folder_ / "roaming/Corvane")) << "show never creates the folder";
}

TEST_F(VesprenSettingsProgramTest, SetWritesTheFieldsWhereTheDriverReadsThem) {
    const ProgramRun run = Settings(
        "set createZipContainer=1 destinationIndex=2 destinationFolder=/srv/out paperWidth=8.5 bleed=9 "
        "printerName='Press 2' impositionTemplatePath=/t/imp.pdf pageSetMode=2 pageSetCount=250");
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    // Byte offsets of two blocks inside the record, to which the field offsets below are added.
    constexpr const char* kVps = "304712";
    constexpr const char* kPdf = "556648";
    // Lengths are stored in points as 16.16 fixed point, so paperWidth=8.5 reads back as 8.5 ×
    // 65536 = 557056 and bleed=9 as 589824. printerName is a length byte at 0xd48 followed by its
    // bytes, while the two paths end at their first zero byte.
    EXPECT_EQ(Python(std::string("len(d), d[1:1+d[0]].decode(), struct.unpack_from('<i',d,32)[0], ") +
                     "struct.unpack_from('<ii',d,0x34), d[" + kVps + "+0xc42], struct.unpack_from('<i',d," + kVps +
                     "+0xc44)[0], d[" + kVps + "+0xe48:].split(b'\\0')[0].decode(), struct.unpack_from('<ii',d," +
                     kVps + "+0x208)[0], struct.unpack_from('<i',d," + kVps + "+0x410)[0], d[" + kVps +
                     "+0xd49:" + kVps + "+0xd49+d[" + kVps + "+0xd48]].decode(), d[" + kPdf +
                     "+0x1049:].split(b'\\0')[0].decode()",
                     RoamingFile()),
              "834900 Vespren 180 (2, 250) 1 2 /srv/out 557056 589824 Press 2 /t/imp.pdf\n");

    // The driver takes the file as its own: a start rewrites the same bytes.
    const Bytes written = ReadBytes(RoamingFile());
    {
        // A host started directly on the file set wrote must raise no preferences-file alert, and
        // after its shutdown the bytes must be unchanged, so the driver's own write-back matches
        // the program's record.
        host::HostOptions options;
        options.applicationFolder = folder_ / "app";
        options.roamingFolder = folder_ / "roaming";
        options.virtualClock = true;
        host::Host session(std::move(options));
        for (const char* plugIn : {vdptest::kMemoryPlugIn, vdptest::kVesprenPlugIn})
            ASSERT_TRUE(session.LoadPlugIn(vdptest::BuildPlugInPath(plugIn))) << plugIn;
        session.Startup();
        for (const host::AlertRecord& alert : session.Alerts())
            EXPECT_EQ(alert.text.find("preferences file"), std::string::npos) << alert.text;
        session.Shutdown();
    }
    EXPECT_EQ(ReadBytes(RoamingFile()), written);

    // A second set keeps everything else; show gives back what was set.
    ASSERT_EQ(Settings("set destinationFolder=/a").exitCode, 0);
    // Only destinationFolder changed in the second set; the other two keys must keep the values
    // from the first, and show prints just the keys asked, in the order asked.
    const ProgramRun shown = Settings("show destinationFolder createZipContainer paperWidth");
    EXPECT_EQ(shown.output, "{\n  \"destinationFolder\": \"/a\",\n  \"createZipContainer\": 1,\n  \"paperWidth\": 8.5\n}\n");
}

// Once the application's Plug-Ins/Corvane/Config folder exists, the file is written there and
// nothing goes to the roaming folder.
TEST_F(VesprenSettingsProgramTest, AnExistingApplicationConfigFolderTakesTheFile) {
    fs::create_directories(folder_ / "app/Plug-Ins/Corvane/Config");
    ASSERT_EQ(Settings("set keepRunsOpen=0").exitCode, 0);
    EXPECT_TRUE(fs::exists(AppFile()));
    EXPECT_FALSE(fs::exists(RoamingFile()));
    EXPECT_EQ(ReadBytes(AppFile()).size(), kRecordSize);
}

struct Refusal {
    std::string name;
    std::string arguments;
    std::string message;
};

void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

class VesprenSettingsRefusalTest : public VesprenSettingsProgramTest,
                                   public ::testing::WithParamInterface<Refusal> {};

TEST_P(VesprenSettingsRefusalTest, ExitsWith2AndLeavesTheFileAlone) {
    // Writing a file first gives the refusal real bytes to leave untouched, and gives later cases
    // such as printerName=After a value they must not overwrite.
    ASSERT_EQ(Settings("set printerName=Before").exitCode, 0);
    const Bytes before = ReadBytes(RoamingFile());
    const ProgramRun run = Settings(GetParam().arguments);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.errors.find(GetParam().message), std::string::npos) << run.errors;
    EXPECT_EQ(ReadBytes(RoamingFile()), before);
    // Exactly one entry in Config means a refused write leaves no temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "roaming/Corvane/Config"), fs::directory_iterator()), 1)
        << "no temporary file stays behind";
}

// Cases that pair a valid setting with a bad one check that the valid one is not written either;
// bleed and paperWidth ranges are in points.
INSTANTIATE_TEST_SUITE_P(
    Values, VesprenSettingsRefusalTest,
    ::testing::Values(
        Refusal{"UnknownName", "set printerName=After colour=1", "unknown setting \"colour\""},
        Refusal{"UnknownNameInShow", "show printerName colour", "unknown setting \"colour\""},
        Refusal{"IndexAboveItsRange", "set printerName=After elementFormatIndex=3",
                "elementFormatIndex must be from 1 to 2, not 3"},
        Refusal{"SwitchAboveOne", "set createZipContainer=2", "createZipContainer must be from 0 to 1"},
        Refusal{"NegativeBleed", "set bleed=-1", "bleed must be from 0 to 432"},
        Refusal{"PaperTooLarge", "set paperWidth=20000", "paperWidth must be from 0 to 15552"},
        Refusal{"TextForANumber", "set optimiserMode=two", "optimiserMode takes a whole number, not \"two\""},
        Refusal{"FractionForAnIndex", "set duplexIndex=1.5", "duplexIndex takes a whole number"},
        Refusal{"NotANumberOfPoints", "set paperHeight=nan", "paperHeight takes a number of points"},
        Refusal{"TextTooLong", "set printerName=" + std::string(256, 'n'), "printerName holds at most 255 bytes"},
        Refusal{"PathTooLong", "set destinationFolder=/" + std::string(1023, 'p'),
                "destinationFolder holds at most 1023 bytes"},
        Refusal{"RelativeDestinationFolder", "set destinationFolder=relative_dest",
                "destinationFolder must be a folder named from the root (starting with \"/\"), not \"relative_dest\""},
        Refusal{"DotRelativeDestinationFolder", "set destinationFolder=./out", "destinationFolder must be a folder named"},
        Refusal{"NoValue", "set printerName", "is not NAME=VALUE"},
        Refusal{"NoCommand", "", "usage:"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// A file the driver would refuse is reported, never changed: another
// version, a file cut short (its missing part would silently become the
// defaults), a value out of range.
struct DamagedFile {
    const char* name;
    void (*damage)(Bytes& record);
    const char* message;
};

void PrintTo(const DamagedFile& c, std::ostream* os) { *os << c.name; }

class VesprenSettingsDamagedFileTest : public VesprenSettingsProgramTest,
                                       public ::testing::WithParamInterface<DamagedFile> {};

// Each damaged file is offered to both show and set; both must exit 2, print nothing on stdout,
// and report the file's path followed by the message.
TEST_P(VesprenSettingsDamagedFileTest, IsReportedNeverReplaced) {
    // Any valid set serves here; it only produces a complete record to damage.
    ASSERT_EQ(Settings("set keepRunsOpen=0").exitCode, 0);
    Bytes damaged = ReadBytes(RoamingFile());
    ASSERT_EQ(damaged.size(), kRecordSize);
    GetParam().damage(damaged);
    std::ofstream(RoamingFile(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    for (const char* arguments : {"show", "set keepRunsOpen=1"}) {
        const ProgramRun run = Settings(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_NE(run.errors.find(RoamingFile() + " " + GetParam().message), std::string::npos) << run.errors;
        EXPECT_EQ(run.output, "");
        EXPECT_EQ(ReadBytes(RoamingFile()), damaged) << arguments;
    }
}

// OlderVersion changes only the low byte of the little-endian version at offset 32, 180 to 179;
// 0x4a648 is 304712, the same block offset as kVps above.
INSTANTIATE_TEST_SUITE_P(
    Files, VesprenSettingsDamagedFileTest,
    ::testing::Values(
        DamagedFile{"OlderVersion", [](Bytes& d) { d[32] = 179; },
                    "was written by another version (it holds \"Vespren\" version 179; this one reads \"Vespren\" "
                    "version 180)"},
        DamagedFile{"CutShort", [](Bytes& d) { d.resize(1000); }, "holds 1000 of the record's 834900 bytes"},
        DamagedFile{"OptimiserModeOutOfRange", [](Bytes& d) { d[0x4a648 + 0xb38] = 9; },
                    "holds a setting outside the values Vespren can work with"}),
    [](const ::testing::TestParamInfo<DamagedFile>& info) { return std::string(info.param.name); });

}  // namespace
