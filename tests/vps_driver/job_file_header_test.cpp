// The head of the job file: the report block, the output-time patch, the
// settings block, fonts, job name, duplex and page size; the file's naming
// and what the step counts. Every stream is read back by the independent
// reader.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/memory_runtime.h"
#include "common/path_block.h"
#include "common/pstring.h"
#include "job/driver_job.h"
#include "job/job_tables.h"
#include "job_file/job_file.h"
#include "job_file_fixture.h"
#include "settings/driver_settings.h"
#include "work_files/element_names.h"
#include "job_file/job_file_names.h"

namespace vesprentest {
namespace {

namespace fs = std::filesystem;
using vespren::Job;
using vespren::Settings;

std::string Field(const rapidjson::Value& object, const char* name) {
    return object.HasMember(name) && object[name].IsString() ? object[name].GetString() : "<none>";
}

// The line of the stream after the one that equals `before`.
std::string LineAfter(const std::string& stream, const std::string& before, const std::string& lineEnd = "\n") {
    const size_t at = stream.find(before + lineEnd);
    if (at == std::string::npos) return "<missing>";
    const size_t start = at + before.size() + lineEnd.size();
    return stream.substr(start, stream.find(lineEnd, start) - start);
}

class JobFileHeaderTest : public JobFileTest {
protected:
    // One page with one element, so a file is due.
    void OnePage() { Place(Page(0, 1, 0), Element("E.eps", "%!PS\n")); }

    // Produces the one file and reads it; the stream's bytes in `stream`.
    ReaderResult ProduceAndRead(std::vector<std::string> arguments = {}) {
        const std::vector<std::string> files = Produce();
        EXPECT_EQ(files.size(), 1u);
        if (files.size() != 1) return {};
        file_ = files[0];
        stream_ = ReadFileBytes(file_);
        return ReadStream(file_, arguments);
    }

    std::string file_;
    std::string stream_;
};

// --- The header's cases as a table ---------------------------------------------

struct HeaderCase {
    const char* name;
    void (*configure)(JobFileTest& t);
    std::vector<std::string> readerArguments;
    void (*check)(const ReaderResult& read, const std::string& stream);
};

void PrintTo(const HeaderCase& c, std::ostream* out) { *out << c.name; }

class HeaderTableTest : public JobFileHeaderTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HeaderTableTest, WritesTheHeader) {
    OnePage();
    GetParam().configure(*this);
    const ReaderResult read = ProduceAndRead(GetParam().readerArguments);
    ASSERT_TRUE(read.ok()) << read.output;
    GetParam().check(read, stream_);
}

void SetLineEnd(const char* end) { std::strcpy(Job().lineEnd, end); }

void AddErrors(int count) {
    for (int i = 1; i <= count; ++i) AddReportEntry(&Job().errorList, "Error " + std::to_string(i));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderTableTest,
    ::testing::Values(
        // The patch lands on the placeholder whatever the line end's length.
        HeaderCase{"LineEndCrLf", [](JobFileTest&) { SetLineEnd("\r\n"); }, {"--line-end", "crlf"},
                   [](const ReaderResult&, const std::string& s) {
                       EXPECT_EQ(LineAfter(s, "%% Output Time", "\r\n"), "%%\t" + std::string(52, ' '));
                   }},
        HeaderCase{"LineEndLf", [](JobFileTest&) { SetLineEnd("\n"); }, {"--line-end", "lf"},
                   [](const ReaderResult&, const std::string& s) {
                       EXPECT_EQ(LineAfter(s, "%% Output Time", "\n"), "%%\t" + std::string(52, ' '));
                   }},
        HeaderCase{"LineEndCr", [](JobFileTest&) { SetLineEnd("\r"); }, {"--line-end", "cr"},
                   [](const ReaderResult&, const std::string& s) {
                       EXPECT_EQ(LineAfter(s, "%% Output Time", "\r"), "%%\t" + std::string(52, ' '));
                   }},
        HeaderCase{"OutputTimeOf125Seconds", [](JobFileTest&) { Job().jobFileStartTime = CurrentTime32() - 125; },
                   {},
                   [](const ReaderResult& r, const std::string& s) {
                       EXPECT_EQ(LineAfter(s, "%% Output Time"), "%%\t2 minutes, 5 seconds" + std::string(32, ' '));
                       EXPECT_EQ(Field(r.summary["header"], "outputTime"), "2 minutes, 5 seconds");
                   }},
        // A preset name that holds the searched text does not draw the patch.
        HeaderCase{"PresetNamedLikeTheOutputTime",
                   [](JobFileTest&) {
                       PStrFromCStr(Job().presetName, "%% Output Time");
                       PStrFromCStr(Settings().vpsPresetName, "%% Output Time");
                   },
                   {},
                   [](const ReaderResult& r, const std::string&) {
                       EXPECT_EQ(Field(r.summary["header"], "optimization"), "%% Output Time");
                       EXPECT_EQ(Field(r.summary["header"]["settings"], "Preset"), "%% Output Time");
                   }},
        HeaderCase{"NoErrors", [](JobFileTest&) {}, {},
                   [](const ReaderResult& r, const std::string& s) {
                       EXPECT_TRUE(r.summary["header"]["errors"]["none"].GetBool());
                       EXPECT_NE(s.find("%%\tNo Errors\n%%\n%% Warning Report\n%%\tNo Warnings\n"), std::string::npos);
                   }},
        HeaderCase{"FiftyErrors", [](JobFileTest&) { AddErrors(50); }, {},
                   [](const ReaderResult& r, const std::string& s) {
                       EXPECT_EQ(r.summary["header"]["errors"]["entries"].Size(), 50u);
                       EXPECT_FALSE(r.summary["header"]["errors"]["more"].GetBool());
                       EXPECT_NE(s.find("%% \tError 50\n%%\n"), std::string::npos);
                   }},
        HeaderCase{"FiftyOneErrors", [](JobFileTest&) { AddErrors(51); }, {},
                   [](const ReaderResult& r, const std::string& s) {
                       EXPECT_EQ(r.summary["header"]["errors"]["entries"].Size(), 50u);
                       EXPECT_TRUE(r.summary["header"]["errors"]["more"].GetBool());
                       EXPECT_EQ(s.find("Error 51"), std::string::npos);
                   }},
        HeaderCase{"FiftyOneWarnings",
                   [](JobFileTest&) {
                       for (int i = 0; i < 51; ++i) AddReportEntry(&Job().warningList, "W");
                   },
                   {},
                   [](const ReaderResult& r, const std::string& s) {
                       EXPECT_TRUE(r.summary["header"]["warnings"]["more"].GetBool());
                       EXPECT_NE(s.find("%% \tMore than 50 warnings - Choose \"Save Report\" to view the full list"),
                                 std::string::npos);
                   }},
        // A line break inside an entry would end the comment: it is a blank.
        HeaderCase{"ReportEntryWithLineBreaks",
                   [](JobFileTest&) { AddReportEntry(&Job().errorList, "bad\nline\fhere"); }, {},
                   [](const ReaderResult& r, const std::string&) {
                       EXPECT_STREQ(r.summary["header"]["errors"]["entries"][0].GetString(), "\tbad line here");
                   }},
        // Cut on a character boundary so that the line keeps within 255 bytes.
        HeaderCase{"LongReportEntry",
                   [](JobFileTest&) {
                       std::string text;
                       for (int i = 0; i < 150; ++i) text += "\xC3\xA9";
                       AddReportEntry(&Job().errorList, text);
                   },
                   {},
                   [](const ReaderResult&, const std::string& s) {
                       // "%% ", TAB and 125 two-byte characters: 254 bytes with the line end.
                       std::string cut = "%% \t";
                       for (int i = 0; i < 125; ++i) cut += "\xC3\xA9";
                       EXPECT_NE(s.find("\n" + cut + "\n"), std::string::npos);
                   }},
        HeaderCase{"DuplexNone", [](JobFileTest&) { Job().duplexIndex = 0; }, {},
                   [](const ReaderResult& r, const std::string&) { EXPECT_EQ(r.summary["duplex"].GetInt(), 0); }},
        HeaderCase{"DuplexFour", [](JobFileTest&) { Job().duplexIndex = 4; }, {},
                   [](const ReaderResult& r, const std::string&) { EXPECT_EQ(r.summary["duplex"].GetInt(), 0); }},
        HeaderCase{"DuplexHeadToHead", [](JobFileTest&) { Job().duplexIndex = 3; }, {},
                   [](const ReaderResult& r, const std::string&) { EXPECT_EQ(r.summary["duplex"].GetInt(), 3); }},
        HeaderCase{"PageSetsModeFive", [](JobFileTest&) { Settings().pageSetMode = 5; }, {},
                   [](const ReaderResult& r, const std::string& s) {
                       EXPECT_EQ(Field(r.summary["header"]["settings"], "Page Sets per Job"), "");
                       EXPECT_NE(s.find("%%\tPage Sets per Job: \n"), std::string::npos);
                   }},
        HeaderCase{"PageSetsSpecified",
                   [](JobFileTest&) {
                       Settings().pageSetMode = 2;
                       Settings().pageSetCount = 250;
                   },
                   {},
                   [](const ReaderResult& r, const std::string&) {
                       EXPECT_EQ(Field(r.summary["header"]["settings"], "Page Sets per Job"), "Specify, 250");
                   }},
        HeaderCase{"DestinationOne", [](JobFileTest&) { Settings().vps.destinationIndex = 1; }, {},
                   [](const ReaderResult& r, const std::string&) {
                       EXPECT_FALSE(r.summary["header"]["settings"].HasMember("Folder"));
                       EXPECT_FALSE(r.summary["header"]["settings"].HasMember("Printer"));
                   }},
        HeaderCase{"DestinationFolder",
                   [](JobFileTest&) {
                       Settings().vps.destinationIndex = 2;
                       std::strcpy(Settings().vps.destinationFolder, "/srv/out/");
                   },
                   {},
                   [](const ReaderResult& r, const std::string&) {
                       EXPECT_EQ(Field(r.summary["header"]["settings"], "Folder"), "/srv/out/");
                   }},
        // The folder may take 1,023 bytes: the line is cut, never the next one.
        HeaderCase{"DestinationFolderOf1023Bytes",
                   [](JobFileTest&) {
                       Settings().vps.destinationIndex = 2;
                       std::memset(Settings().vps.destinationFolder, 'f', 1023);
                       Settings().vps.destinationFolder[1023] = '\0';
                   },
                   {},
                   [](const ReaderResult& r, const std::string&) {
                       EXPECT_EQ(Field(r.summary["header"]["settings"], "Folder"), std::string(255 - 12, 'f'));
                       EXPECT_STREQ(r.summary["header"]["settings"]["Destination"].GetString(), "");
                   }},
        HeaderCase{"DestinationPrinter",
                   [](JobFileTest&) {
                       Settings().vps.destinationIndex = 3;
                       PStrFromCStr(Settings().vps.printerName, "Press\r1");
                   },
                   {},
                   [](const ReaderResult& r, const std::string&) {
                       EXPECT_EQ(Field(r.summary["header"]["settings"], "Printer"), "Press 1");
                   }},
        // The source line: the base name filtered like a job name, then the
        // name's own extension.
        HeaderCase{"SourceDocumentName",
                   [](JobFileTest&) { std::strcpy(Job().documentName, "Spring Catalogue (North).v2.lyt"); }, {},
                   [](const ReaderResult& r, const std::string&) {
                       EXPECT_EQ(Field(r.summary["header"], "sourceDocument"), "Spring_Catalogue_(North)-v2.lyt");
                   }},
        // Brackets of the job name would end the PostScript name early.
        HeaderCase{"JobNameWithBrackets",
                   [](JobFileTest&) {
                       vespren::StoreJobName(Job().jobName, "Spring Catalogue (North Region)");
                       vespren::FilterJobNameChars(Job().jobName);
                   },
                   {},
                   [](const ReaderResult& r, const std::string& s) {
                       EXPECT_EQ(Field(r.summary, "jobName"), "Spring_Catalogue__North_Region_");
                       EXPECT_EQ(Field(r.summary["header"]["settings"], "Base Job Name"),
                                 "Spring_Catalogue_(North_Region)");
                       EXPECT_NE(s.find("%%Title:\t\t\tSpring_Catalogue_(North_Region)_1-3.vps\n"), std::string::npos);
                   }},
        // PostScript lines are never cut.
        HeaderCase{"LongJobNameIsWrittenWhole",
                   [](JobFileTest&) { vespren::StoreJobName(Job().jobName, std::string(255, 'j')); }, {},
                   [](const ReaderResult& r, const std::string&) {
                       EXPECT_EQ(Field(r.summary, "jobName"), std::string(255, 'j'));
                   }},
        HeaderCase{"PaperSizeInPoints",
                   [](JobFileTest&) {
                       Job().paperWidth = 612 * 65536 + 32768;
                       Job().paperHeight = 1008 * 65536;
                   },
                   {},
                   [](const ReaderResult&, const std::string& s) {
                       EXPECT_NE(s.find("\n<< /PageSize[612.5 1008]   >> setpagedevice\n"), std::string::npos);
                   }}),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

// --- Fonts -----------------------------------------------------------------------------

TEST_F(JobFileHeaderTest, FontsAreDownloadedWholeInListOrder) {
    OnePage();
    Font("Serif Pro", "serif.pfa", "%!PS-AdobeFont-1.0: SerifPro\n/SerifPro def\n");
    // Without a final line end: the job name must still get its own line.
    Font("Mono", "mono.pfa", "%!PS-AdobeFont-1.0: Mono\n/Mono def");
    const ReaderResult read = ProduceAndRead({"--font", fontFiles_[0], "--font", fontFiles_[1]});
    ASSERT_TRUE(read.ok()) << read.output;
    ASSERT_EQ(read.summary["header"]["fonts"].Size(), 2u);
    EXPECT_STREQ(read.summary["header"]["fonts"][0].GetString(), "Serif Pro");
    EXPECT_NE(stream_.find("/Mono def\n/Postcard setvpsjobname\n"), std::string::npos);
}

TEST_F(JobFileHeaderTest, FontsAreDownloadedWithTheContainerOn) {
    OnePage();
    Settings().vps.createZipContainer = 1;
    Job().createZipContainer = 1;
    const std::string work = folder_ / "work";
    const std::string kept = folder_ / "kept";
    fs::create_directories(work);
    fs::create_directories(kept);
    Merge().SetWorkFolder(work);
    // The container takes the job file's place: the stand-in keeps a copy as delivery is reported.
    Merge().SetWorkFolderKeeper(kept);
    Font("Serif Pro", "serif.pfa", "%!PS-AdobeFont-1.0: SerifPro\n");
    vespren::ProduceJobFile();
    Merge().SetWorkFolderKeeper("");
    const ReaderResult read = ReadStream(kept + "/Postcard_1-3.vps", {"--font", fontFiles_[0]});
    ASSERT_TRUE(read.ok()) << read.output;
    EXPECT_EQ(read.summary["header"]["fonts"].Size(), 1u);
    EXPECT_EQ(Field(read.summary["header"]["settings"], "Create Zip File Container"), "Yes");
    EXPECT_TRUE(fs::exists(elements_ + "/Postcard_1-3.zip"));
    EXPECT_FALSE(fs::exists(work + "/Postcard_1-3.vps")) << "the container holds the job file now";
}

// --- Reports across files ------------------------------------------------------------------

TEST_F(JobFileHeaderTest, SecondFileRepeatsTheErrorsOfTheFirst) {
    AddErrors(2);
    OnePage();
    ASSERT_EQ(Produce().size(), 1u);
    Job().nextOutputRecord = 9;
    AddReportEntry(&Job().errorList, "Error 3");
    Place(Page(1, 1, 1), Element("F.eps", "%!PS\n"));
    const std::vector<std::string> files = Produce();
    ASSERT_EQ(files.size(), 2u);
    const ReaderResult second = ReadStream(files[1]);
    ASSERT_TRUE(second.ok()) << second.output;
    const auto& entries = second.summary["header"]["errors"]["entries"];
    ASSERT_EQ(entries.Size(), 3u);
    EXPECT_STREQ(entries[0].GetString(), "\tError 1");
    EXPECT_STREQ(entries[2].GetString(), "\tError 3");
    EXPECT_EQ(Field(second.summary["header"], "title"), "Postcard_4-8.vps");
    EXPECT_EQ(second.summary["header"]["jobNumber"][0].GetInt(), 2);
}

// --- Naming --------------------------------------------------------------------------------

// The container's entry names must be ASCII: the written file's name is
// replaced and the folder keeps its own; the title names the file as the
// container holds it, the job name line as the job named it.
TEST_F(JobFileHeaderTest, ContainerReplacesNonAsciiInTheFileNameOnly) {
    OnePage();
    const std::string work = folder_ / "Arbeit\xC3\xA9";
    fs::create_directories(work);
    Settings().vps.createZipContainer = 1;
    Job().createZipContainer = 1;
    Merge().SetWorkFolder(work);
    vespren::StoreJobName(Job().jobName, "Caf\xC3\xA9");
    const std::string kept = folder_ / "kept";
    fs::create_directories(kept);
    Merge().SetWorkFolderKeeper(kept);
    vespren::ProduceJobFile();
    Merge().SetWorkFolderKeeper("");
    const std::string written = kept + "/Caf__1-3.vps";
    ASSERT_TRUE(fs::exists(written));
    EXPECT_TRUE(fs::exists(elements_ + "/Caf__1-3.zip"));
    const ReaderResult read = ReadStream(written);
    ASSERT_TRUE(read.ok()) << read.output;
    EXPECT_EQ(Field(read.summary["header"], "title"), "Caf__1-3.vps");
    EXPECT_EQ(Field(read.summary["header"], "jobNameLine").rfind("Caf\xC3\xA9_1-3.vps, ", 0), 0u)
        << Field(read.summary["header"], "jobNameLine");
    EXPECT_EQ(Job().filesWritten, 1);
}

// A per-record name replaces the composed one; a PPML job's gets ".ppml"
// unless it ends so already (any case).
struct PerRecordCase {
    const char* name;
    const char* kind;        // the job kind 538 answers; empty: "VPS"
    const char* recordName;  // firstPageName
    const char* fileName;    // expected
};

void PrintTo(const PerRecordCase& c, std::ostream* out) { *out << c.name; }

class PerRecordNameTest : public JobFileHeaderTest, public ::testing::WithParamInterface<PerRecordCase> {};

TEST_P(PerRecordNameTest, NamesTheFile) {
    const PerRecordCase& c = GetParam();
    WriteFileBytes(folder_ / "data.csv", "Name\nA\n");
    WriteFileBytes(folder_ / "job.json", std::string("{\"document\": \"x.json\", \"data\": \"data.csv\"") +
                                           (c.kind[0] != '\0' ? std::string(", \"jobKind\": \"") + c.kind + "\"" : "") +
                                           "}");
    ownFiles_.insert(folder_ / "data.csv");
    ownFiles_.insert(folder_ / "job.json");
    std::string error;
    ASSERT_TRUE(Merge().LoadJob(folder_ / "job.json", &error)) << error;
    OnePage();
    SetPath(&Job().firstPageName, c.recordName);
    const ReaderResult read = ProduceAndRead();
    ASSERT_TRUE(read.ok()) << read.output;
    EXPECT_EQ(fs::path(file_).filename().string(), c.fileName);
    // The title line holds as much of a long name as fits the line.
    const std::string title = Field(read.summary["header"], "title");
    const std::string fileName = c.fileName;
    if (fileName.size() < 200) {
        EXPECT_EQ(title, fileName);
    } else {
        EXPECT_GT(title.size(), 200u);
        EXPECT_EQ(fileName.substr(0, title.size()), title);
    }
}

// 90 characters of three bytes each: 270 bytes, more than a file name may
// have. Cut whole characters so that the name and its extension fit 255 bytes.
std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}
const std::string kLongName = Repeated("\xE6\x97\xA5", 90);
const std::string kLongNameCut = Repeated("\xE6\x97\xA5", 85);
const std::string kLongPpmlNameCut = Repeated("\xE6\x97\xA5", 83) + ".ppml";

INSTANTIATE_TEST_SUITE_P(
    Cases, PerRecordNameTest,
    ::testing::Values(PerRecordCase{"LongNameCutOnACharacter", "", kLongName.c_str(), kLongNameCut.c_str()},
                      PerRecordCase{"LongPpmlNameKeepsItsExtension", "PPML", kLongName.c_str(),
                                    kLongPpmlNameCut.c_str()},
                      PerRecordCase{"VpsGetsNoExtension", "", "Anna Smith", "Anna Smith"},
                      PerRecordCase{"PpmlGetsItsExtension", "PPML", "Anna Smith", "Anna Smith.ppml"},
                      PerRecordCase{"PpmlExtensionInAnyCase", "PPML", "Anna.PPML", "Anna.PPML"},
                      PerRecordCase{"ShortNameNeverEndsInIt", "PPML", "ppml", "ppml.ppml"},
                      PerRecordCase{"OnlyTheExactKindCounts", "ppml", "Anna", "Anna"}),
    [](const ::testing::TestParamInfo<PerRecordCase>& info) { return std::string(info.param.name); });

// A name from a data field may hold a line break or an escape sequence:
// they become "_" as a path character does, so the file on disk, the
// comments and the report's list of files all show one name.
TEST_F(JobFileHeaderTest, PerRecordNameWithALineBreak) {
    OnePage();
    SetPath(&Job().firstPageName, "Anna\nSmith\x1b[2J");
    const ReaderResult read = ProduceAndRead();
    ASSERT_TRUE(read.ok()) << read.output;
    EXPECT_EQ(Field(read.summary["header"], "title"), "Anna_Smith_[2J");
    EXPECT_EQ(Field(read.summary["header"], "jobNameLine"), "Anna_Smith_[2J, 3 pages");
    EXPECT_EQ(ListText(Job().filesList), "\tAnna_Smith_[2J\r");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(Job().baseFolder) + "/Anna_Smith_[2J"));
}

// Within a job no job file replaces another: a repeated per-record name gets
// a number, and the report lists the names as written. A new job starts its
// names afresh, so its file replaces the earlier job's as before.
TEST_F(JobFileHeaderTest, RepeatedPerRecordNamesGetNumbersWithinTheJob) {
    const std::vector<std::string> names = {"John Smith", "Anna.ppml", "John Smith", "John Smith", "Anna.ppml"};
    for (const std::string& name : names) {
        OnePage();
        SetPath(&Job().firstPageName, name.c_str());
        Produce();
    }
    std::vector<std::string> written;
    for (const std::string& file : Produce()) written.push_back(fs::path(file).filename().string());
    const std::vector<std::string> expected = {"Anna (2).ppml", "Anna.ppml", "John Smith", "John Smith (2)",
                                               "John Smith (3)"};
    EXPECT_EQ(written, expected);
    EXPECT_EQ(ListText(Job().filesList),
              "\tJohn Smith\r\tAnna.ppml\r\tJohn Smith (2)\r\tJohn Smith (3)\r\tAnna (2).ppml\r");
    EXPECT_EQ(Job().filesWritten, 5);

    vespren::ForgetJobFileNames();  // the next job's initialisation
    OnePage();
    SetPath(&Job().firstPageName, "John Smith");
    EXPECT_EQ(Produce().size(), expected.size());
    EXPECT_EQ(Job().filesWritten, 6);
}

// A name from the records never replaces a file the job uses (its element
// file, its data source or template where the job folder holds them), nor a
// job file it wrote under a name that differs only in case (one file on a
// case-insensitive destination); an earlier job's job file it replaces.
TEST_F(JobFileHeaderTest, PerRecordNamesNeverReplaceTheJobsOwnFiles) {
    const std::string base = Job().baseFolder;
    const std::string data = "Name\nAnna\n";
    WriteFileBytes(base + "/data.csv", data);
    WriteFileBytes(base + "/earlier", "%!VPS-1.5 of an earlier job");
    struct Case {
        const char* wanted;
        const char* written;
    };
    const std::vector<Case> cases = {{"data.csv", "data.csv (2)"}, {"E.eps", "E.eps (2)"}, {"Dup", "Dup"},
                                     {"dup", "dup (2)"},           {"earlier", "earlier"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        const std::string element = Element("E.eps", "%!PS element\n");
        Place(Page(0, 1, 0), element, Picture(element, 1));
        SetPath(&Job().firstPageName, c.wanted);
        Produce();
        EXPECT_TRUE(fs::is_regular_file(base + "/" + c.written));
        EXPECT_EQ(ReadFileBytes(base + "/" + c.written).rfind("%!VPS", 0), 0u);
    }
    EXPECT_EQ(ReadFileBytes(base + "/data.csv"), data);
    EXPECT_EQ(ReadFileBytes(base + "/E.eps"), "%!PS element\n");
    EXPECT_EQ(ListText(Job().filesList), "\tdata.csv (2)\r\tE.eps (2)\r\tDup\r\tdup (2)\r\tearlier\r");
}

// --- Counting -------------------------------------------------------------------------------

TEST_F(JobFileHeaderTest, NoPlacementsWriteNoFileAndLeaveTheTables) {
    const std::string element = Element("E.eps", "%!PS\n");
    const int32_t picture = Picture(element, 3);
    Page(0, 1, 0);
    const int32_t before = Merge().JobFilesWritten();
    EXPECT_TRUE(Produce().empty());
    EXPECT_EQ(Merge().JobFilesWritten(), before + 1) << "621 goes out all the same";
    EXPECT_EQ(Job().jobNumber, 1);
    EXPECT_EQ(Job().filesWritten, 0);
    EXPECT_EQ(vespren::Pages().Count(), 1);
    EXPECT_EQ(vespren::Pictures().entries[static_cast<size_t>(picture)].useCount, 3);
    EXPECT_EQ(Job().jobFileFirstRecord, 4);
    EXPECT_TRUE(DriverTexts().empty());
}

TEST_F(JobFileHeaderTest, WrittenFileIsCountedListedAndTheTablesEmptied) {
    const std::string element = Element("E.eps", "%!PS\n");
    const int32_t picture = Picture(element, 1);
    Place(Page(0, 1, 0), element, picture);
    const ReaderResult read = ProduceAndRead();
    ASSERT_TRUE(read.ok()) << read.output;
    EXPECT_EQ(Job().filesWritten, 1);
    EXPECT_EQ(Job().jobNumber, 1);
    EXPECT_EQ(vespren::ElementEntryCount(), 0);
    EXPECT_EQ(vespren::Pages().Count(), 0);
    EXPECT_EQ(vespren::Pictures().entries[static_cast<size_t>(picture)].useCount, 0);
    EXPECT_EQ(read.summary["header"]["pictureObjects"].GetInt(), 1);
    ASSERT_NE(Job().filesList, nullptr);
    const std::string list(static_cast<const char*>(*Job().filesList), static_cast<size_t>(HandleSize(Job().filesList)));
    EXPECT_EQ(list, "\tPostcard_1-3.vps\r");
}

}  // namespace
}  // namespace vesprentest
