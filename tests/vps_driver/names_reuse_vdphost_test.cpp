// Whole jobs through `vdphost job` whose job files Ghostscript runs as they
// stand (tests/support/vps_procset.ps gives it the VPS operators): names
// of jobs and documents in any language, and pictures that recur with
// another look. Each page is compared by pixel with the host's own export
// of the same merged page, and the names are read back by independent
// readers (tests/support/job_names.py, with python's zipfile).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "page_pass_fixture.h"
#include "raster_support.h"
#include "support/program_run.h"
#include "support/python_check.h"
#include "support/temp_folder.h"

namespace vesprentest {
namespace {

namespace fs = std::filesystem;

using vdptest::ProgramRun;
using vdptest::ShellQuoted;

// Pixels of a 432 x 288 page that may differ from the export (edges of
// pictures sampled apart): far fewer than a border, a quarter picture or a
// turned picture covers.
constexpr int kPixelsAllowedToDiffer = 600;

// A frame on the page's layer: its own bounds, the bounds of its content
// (`file`), its stroke and fill (swatch names, may be empty).
std::string Frame(int id, const std::string& bounds, const std::string& contentBounds, const std::string& file,
                  const std::string& stroke = "None", double weight = 0, const std::string& fill = "None") {
    std::ostringstream text;
    text << "{\"id\": " << id << ", \"class\": \"frame\", \"bounds\": " << bounds << ", \"fill\": \"" << fill
         << "\", \"stroke\": \"" << stroke << "\", \"strokeWeight\": " << weight
         << ", \"content\": {\"id\": " << id + 1 << ", \"class\": \"placed\", \"bounds\": " << contentBounds
         << ", \"link\": {\"id\": " << id + 2 << ", \"file\": \"" << file << "\"}}}";
    return text.str();
}

std::string Group(int id, const std::string& matrix, const std::string& members) {
    return "{\"id\": " + std::to_string(id) + ", \"class\": \"group\", \"matrix\": " + matrix + ", \"items\": [" +
           members + "]}";
}

// Every occurrence of `from` replaced.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

class OwnDocumentJobTest : public ::testing::Test {
protected:
    void SetUp() override { MakePostcardJobFolder(folder_); }

    void Set(const std::string& assignments) {
        const ProgramRun run =
            vdptest::RunProgram(ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/vespren-settings") +
                                " --roaming-folder " + ShellQuoted(folder_ / "roaming") + " set " + assignments +
                                " 2>&1");
        ASSERT_EQ(run.exitCode, 0) << run.output;
    }

    // A one-page document of `items` under the file name `fileName` and
    // the document name `name`.
    void WriteDocument(const std::string& fileName, const std::string& name, const std::string& items) {
        std::ofstream(folder_ / fileName) << Replaced(LayeredDocument({{"L", "", items}}, 1), "Doc.lyt", name);
    }

    // Both records through the document; `photoFrames` show the record's
    // photo. An empty base job name leaves the job named after the document.
    ProgramRun RunJob(const std::string& document, const std::string& baseJobName,
                      const std::vector<int>& photoFrames) {
        std::ostringstream fields;
        for (size_t i = 0; i < photoFrames.size(); ++i)
            fields << (i != 0 ? ", " : "") << "\"" << photoFrames[i] << "\": \"Photo\"";
        std::ofstream(folder_ / "job.json")
            << "{\"document\": \"" << document << "\", \"data\": \"postcard_data.csv\", \"pictureFields\": {"
            << fields.str() << "}, \"options\": {"
            << (baseJobName.empty() ? "" : "\"baseJobName\": \"" + baseJobName + "\", ") << "\"jobFolder\": \"out\"}}";
        return vdptest::RunProgram(ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/vdphost") + " job " +
                                   ShellQuoted(folder_ / "job.json") + " --roaming-folder " +
                                   ShellQuoted(folder_ / "roaming") + " 2>&1");
    }

    // The one job file of the job folder, taken out of its container when
    // the job packed it.
    std::string JobFile() {
        for (const auto& entry : fs::directory_iterator(folder_ / "out")) {
            if (entry.path().extension() == ".vps") return entry.path().string();
            if (entry.path().extension() == ".zip") {
                const fs::path unpacked = folder_ / "unpacked";
                EXPECT_EQ(std::system(("unzip -q -o " + ShellQuoted(entry.path().string()) + " -d " +
                                       ShellQuoted(unpacked.string()))
                                          .c_str()),
                          0);
                for (const auto& file : fs::directory_iterator(unpacked))
                    if (file.path().extension() == ".vps") return file.path().string();
            }
        }
        ADD_FAILURE() << "no job file";
        return {};
    }

    // The job file's pages as Ghostscript prints them running the file.
    std::vector<Raster> PrintedPages(std::string* messages) {
        const std::string stream = JobFile();
        if (stream.empty()) return {};
        std::vector<Raster> pages = RunJobFile(stream, messages);
        EXPECT_NE(messages->find("exit 0"), std::string::npos) << *messages;
        return pages;
    }

    // Page 1 of `document` as the host exports it, rendered.
    Raster Exported(const std::string& document) {
        const fs::path eps = folder_ / (document + ".eps");
        const ProgramRun run = vdptest::RunProgram(ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/vdphost") +
                                                   " export " + ShellQuoted(folder_ / document) + " " +
                                                   ShellQuoted(eps.string()) + " --page 1 2>&1");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        std::string error;
        Raster raster = RenderElement(eps.string(), &error);
        EXPECT_GT(raster.width, 0) << error;
        return raster;
    }

    vdptest::TempFolder folder_;
};

// ---------------------------------------------------------------------------
// Names outside ASCII.

struct NameCase {
    const char* name;
    const char* document;     // its file and its name, without extension
    const char* baseJobName;  // empty: the job takes the document's name
    const char* settings;
    const char* jobNameToken;  // the job's name after "/" in the job file
    const char* readable;      // how the title and the settings block show the name
    bool zip;
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class JobNamesTest : public OwnDocumentJobTest, public ::testing::WithParamInterface<NameCase> {};

const Rgb kPhotoA{200, 30, 30};  // customer00.jpg, the first record's photo
const Rgb kPhotoB{30, 160, 40};  // customer01.jpg, the second record's

// The job file runs in Ghostscript to its last page, every page shows its
// record's photo beside the static frame as the host exports the merged
// page, every name written as a token is one name token of printable
// ASCII, and the names people read (the title, the settings block, the
// files) keep the user's characters; in a container the title is the
// entry's name.
TEST_P(JobNamesTest, TheJobFileRunsAndTheNamesReadBack) {
    const NameCase& c = GetParam();
    Set(c.settings);
    const std::string document = std::string(c.document) + ".json";
    const std::string items =
        FrameItem(30, 230, 20, 420, 270) + ", " +
        Frame(34, BoundsText(18, 54, 198, 234), BoundsText(18, 54, 198, 234), "photos/customer.jpg");
    WriteDocument(document, std::string(c.document) + ".lyt", items);
    const ProgramRun run = RunJob(document, c.baseJobName, {34});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    std::string messages;
    const std::vector<Raster> pages = PrintedPages(&messages);
    EXPECT_NE(messages.find(std::string("job name: /") + c.jobNameToken + "\n"), std::string::npos) << messages;
    ASSERT_EQ(pages.size(), 2u) << messages;
    for (size_t p = 0; p < pages.size(); ++p) {
        EXPECT_TRUE(pages[p].At(108, 144).Near(p == 0 ? kPhotoA : kPhotoB)) << "page " << p + 1;
        EXPECT_TRUE(pages[p].At(300, 144).IsDark()) << "page " << p + 1;
        const std::string merged = "merged" + std::to_string(p + 1) + ".json";
        WriteDocument(merged, "Doc.lyt",
                      Replaced(items, "photos/customer.jpg", "photos/customer0" + std::to_string(p) + ".jpg"));
        EXPECT_LE(DifferentPixels(pages[p], Exported(merged)), kPixelsAllowedToDiffer) << "page " << p + 1;
    }

    int status = -1;
    const std::string names = vdptest::RunPythonCheck("job_names.py", {folder_ / "out"}, &status);
    ASSERT_EQ(status, 0) << names;
    EXPECT_NE(names.find(std::string("\"jobName\": \"") + c.jobNameToken + "\""), std::string::npos) << names;
    EXPECT_NE(names.find(std::string("\"baseJobName\": \"") + c.readable + "\""), std::string::npos) << names;
    // Every external element is where its "/F" says, under that name.
    EXPECT_NE(names.find("\"missingElementFiles\": []"), std::string::npos) << names;
    // Every element name is printable ASCII.
    const size_t elements = names.find("\"elements\": [");
    ASSERT_NE(elements, std::string::npos) << names;
    for (size_t i = elements; i < names.size() && names[i] != ']'; ++i)
        EXPECT_TRUE(static_cast<unsigned char>(names[i]) < 0x80) << names.substr(elements, 200);
    if (c.zip) {
        // The title names the entry the container holds.
        const size_t title = names.find("\"title\": \"");
        ASSERT_NE(title, std::string::npos) << names;
        const std::string titled = names.substr(title + 10, names.find('"', title + 10) - title - 10);
        EXPECT_NE(names.find("\"entries\": [\"" + titled + "\""), std::string::npos) << names;
        EXPECT_NE(names.find("\"file\": \"" + titled + "\""), std::string::npos) << names;
    } else {
        EXPECT_NE(names.find(std::string("\"title\": \"") + c.readable), std::string::npos) << names;
        EXPECT_NE(names.find(std::string("\"files\": [\"") + c.readable), std::string::npos) << names;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JobNamesTest,
    ::testing::Values(
        NameCase{"UmlautBaseName", "Doc", "\xC3\x96l-Preise", "enablePlenwise=0", "#C3#96l-Preise",
                 "\xC3\x96l-Preise", false},
        NameCase{"AcuteBaseNameExternal", "Doc", "CAF\xC3\x89", "elementTypeIndex=1 lineFeedType=3",
                 "CAF#C3#89", "CAF\xC3\x89", false},
        NameCase{"SharpSDocumentWithRuns", "Gr\xC3\xBC\xC3\x9F" "e", "", "lineFeedType=1", "Gr#C3#BC#C3#9Fe",
                 "Gr\xC3\xBC\xC3\x9F" "e", false},
        NameCase{"ApostropheInContainer", "Doc", "Joe\xE2\x80\x99s", "createZipContainer=1",
                 "Joe#E2#80#99s", "Joe\xE2\x80\x99s", true},
        NameCase{"EuroDocumentInContainer", "\xE2\x82\xAC Preise", "", "createZipContainer=1 elementTypeIndex=1",
                 "#E2#82#AC_Preise", "\xE2\x82\xAC_Preise", true}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Pictures that recur with another look.

struct LookCase {
    const char* name;
    const char* settings;
    std::string items;  // frame 34, then frame 44 or the group that holds it
    bool photoFields;   // both frames show the record's photo
};
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class PictureLookTest : public OwnDocumentJobTest, public ::testing::WithParamInterface<LookCase> {
protected:
    void SetUp() override {
        OwnDocumentJobTest::SetUp();
        // A picture that shows which way it stands: black left, red right.
        std::ofstream(folder_ / "halves.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n"
                                                 "%%EndComments\n0 0 0 setrgbcolor 0 0 50 100 rectfill\n"
                                                 "0.8 0.1 0.1 setrgbcolor 50 0 50 100 rectfill\n%%EOF\n";
    }
};

const std::string kLeft = BoundsText(18, 54, 198, 234);
const std::string kRight = BoundsText(234, 54, 414, 234);
const std::string kRightQuarter = BoundsText(234, 54, 324, 144);
const std::string kLeftQuarter = BoundsText(18, 54, 108, 144);
constexpr const char* kPhoto = "photos/customer.jpg";
constexpr const char* kHalves = "halves.eps";

// Two frames of the same size show the same picture, the second with
// something the first lacks: each page prints as the host exports it, so
// the second frame never shows the first one's element.
TEST_P(PictureLookTest, EachFramePrintsAsTheHostExportsIt) {
    const LookCase& c = GetParam();
    Set(c.settings);
    WriteDocument("template.json", "Doc.lyt", c.items);
    const ProgramRun run = RunJob("template.json", "Look", c.photoFields ? std::vector<int>{34, 44} : std::vector<int>{});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::string messages;
    const std::vector<Raster> pages = PrintedPages(&messages);
    ASSERT_EQ(pages.size(), 2u) << messages;
    for (size_t p = 0; p < pages.size(); ++p) {
        // The merged page: the template with the record's photo.
        const std::string merged = "merged" + std::to_string(p + 1) + ".json";
        WriteDocument(merged, "Doc.lyt", Replaced(c.items, kPhoto, "photos/customer0" + std::to_string(p) + ".jpg"));
        const Raster exported = Exported(merged);
        EXPECT_LE(DifferentPixels(pages[p], exported), kPixelsAllowedToDiffer) << "page " << p + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PictureLookTest,
    ::testing::Values(
        LookCase{"BorderOnTheSecondPhoto", "lineFeedType=3",
                 Frame(34, kLeft, kLeft, kPhoto) + ", " + Frame(44, kRight, kRight, kPhoto, "Black", 8), true},
        LookCase{"FillBehindTheSecondPhoto", "lineFeedType=3",
                 Frame(34, kLeft, kLeftQuarter, kPhoto) + ", " +
                     Frame(44, kRight, kRightQuarter, kPhoto, "None", 0, "Black"),
                 true},
        LookCase{"SmallerSecondPhoto", "lineFeedType=3",
                 Frame(34, kLeft, kLeft, kPhoto) + ", " + Frame(44, kRight, kRightQuarter, kPhoto), true},
        LookCase{"MirroredGroup", "enablePlenwise=0 lineFeedType=3",
                 Frame(34, kLeft, kLeft, kHalves) + ", " +
                     Group(50, "[-1, 0, 0, 1, 648, 0]", Frame(44, kRight, kRight, kHalves)),
                 false},
        LookCase{"TurnedGroup", "enablePlenwise=0 lineFeedType=3",
                 Frame(34, kLeft, kLeft, kHalves) + ", " +
                     Group(50, "[-1, 0, 0, -1, 648, 288]", Frame(44, kRight, kRight, kHalves)),
                 false}),
    [](const ::testing::TestParamInfo<LookCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesprentest
