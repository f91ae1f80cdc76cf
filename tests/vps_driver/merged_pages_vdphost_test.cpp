// Merged pages as their template pages print them: documents of our own run
// through `vdphost job`, every page of the job file composed on its sheet and
// rendered by Ghostscript, and compared at known places with the host's own
// export of the same template page (`vdphost export`); the job's report says
// what the merge could not fill.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "raster_support.h"
#include "support/postcard_job.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

namespace vesprentest {
namespace {

namespace fs = std::filesystem;

using vdptest::ProgramRun;
using vdptest::ShellQuoted;

const Rgb kWhite{255, 255, 255};
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};
const Rgb kYellow{255, 255, 0};
const Rgb kPhotoA{200, 30, 30};  // customer00.jpg, the first record's photo
const Rgb kPhotoB{30, 160, 40};  // customer01.jpg, the second record's

// The swatches and layer every document here uses.
constexpr const char* kDocumentStart = R"({"format": "vdphost document", "version": 1,
 "swatches": ["None", "Paper", "Black", {"name": "Red", "rgb": [1, 0, 0]}, {"name": "Green", "rgb": [0, 1, 0]},
              {"name": "Blue", "rgb": [0, 0, 1]}, {"name": "Yellow", "rgb": [1, 1, 0]}],
 "layers": [{"id": 10, "name": "L"}], )";

// A text frame whose story is one placeholder.
std::string NameText(int id, int left) {
    const std::string l = std::to_string(left), r = std::to_string(left + 160), i = std::to_string(id);
    return R"({"id": )" + i + R"(, "class": "text", "bounds": [)" + l + ", 120, " + r + R"(, 160], "column": )" +
           std::to_string(id + 1) + R"(, "story": {"id": )" + std::to_string(id + 2) +
           R"(, "text": "\u00abName\u00bb"}})";
}

std::string Box(int id, int left, int top, int right, int bottom, const char* fill, const std::string& extra = "") {
    return R"({"id": )" + std::to_string(id) + R"(, "class": "frame", "bounds": [)" + std::to_string(left) + ", " +
           std::to_string(top) + ", " + std::to_string(right) + ", " + std::to_string(bottom) + R"(], "fill": ")" +
           fill + R"(", "stroke": "None")" + extra + "}";
}

class MergedPagesTest : public ::testing::Test {
protected:
    // The postcard's two records and their photos, and a roaming folder.
    void SetUp() override { ASSERT_TRUE(vdptest::PreparePostcardJob(folder_.path(), 2)); }

    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }

    ProgramRun Vdphost(const std::string& arguments) {
        return vdptest::RunProgram(ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/vdphost") + " " + arguments +
                                   " 2>&1");
    }

    // The job of `document` over `data` (the two postcard records unless
    // given), with the picture fields `fields` (JSON members).
    ProgramRun RunJob(const std::string& document, const std::string& fields = "",
                      const std::string& data = "postcard_data.csv") {
        Write("job.json", R"({"document": ")" + document + R"(", "data": ")" + data + R"(", "pictureFields": {)" +
                              fields + R"(}, "options": {"baseJobName": "Job", "jobFolder": "out"}})");
        return Vdphost("job " + ShellQuoted(folder_ / "job.json") + " --clock-start 1700000000 --roaming-folder " +
                       ShellQuoted(folder_ / "roaming"));
    }

    std::string JobFile() {
        for (const auto& entry : fs::recursive_directory_iterator(folder_ / "out"))
            if (entry.path().extension() == ".vps") return entry.path().string();
        return {};
    }

    // Every sheet of the job file, rendered at a point per pixel.
    std::vector<Raster> RenderSheets() {
        const std::string stream = JobFile();
        if (stream.empty()) {
            ADD_FAILURE() << "no job file";
            return {};
        }
        std::string listing;
        std::vector<Raster> sheets = RenderStreamPages(stream, folder_ / "sheets", &listing);
        EXPECT_FALSE(sheets.empty()) << listing;
        for (const Raster& sheet : sheets) EXPECT_GT(sheet.width, 0) << listing;
        return sheets;
    }

    // The host's own export of page `page` (1-based) of the template.
    Raster Export(const std::string& document, int page) {
        const std::string out = folder_ / ("export" + std::to_string(page) + ".eps");
        const ProgramRun run =
            Vdphost("export " + ShellQuoted(folder_ / document) + " " + ShellQuoted(out) + " --page " +
                    std::to_string(page));
        EXPECT_EQ(run.exitCode, 0) << run.output;
        std::string error;
        Raster raster = RenderElement(out, &error);
        EXPECT_GT(raster.width, 0) << error;
        return raster;
    }

    vdptest::TempFolder folder_;
};

// A point of a page, and the colour the page shows there.
struct Probe {
    int x, y;
    Rgb colour;
};

// Facing masters: a cover page (a right-hand page alone in its spread) shows
// the right master page; a page of a second master shows that master; a page
// without a master shows none; a page that overrode a master item shows its
// own copy (moved) and not the master's item. Every record's pages as the
// template's, the same as the host's export of the template page.
TEST_F(MergedPagesTest, EveryMergedPageKeepsItsMasterPageAndOverrides) {
    Write("masters.json", std::string(kDocumentStart) + R"("name": "Masters.lyt", "pageSize": [200, 200],
 "masterSpreads": [
  {"id": 200, "name": "A-Master", "pages": [{"id": 201, "bounds": [0, 0, 200, 200]}, {"id": 202, "bounds": [200, 0, 400, 200]}],
   "layers": [{"id": 203, "layer": "L", "items": [)" + Box(210, 20, 20, 80, 80, "Red") + ", " +
                              Box(211, 220, 20, 280, 80, "Green") + R"(]}]},
  {"id": 300, "name": "B-Master", "pages": [{"id": 301, "bounds": [0, 0, 200, 200]}],
   "layers": [{"id": 303, "layer": "L", "items": [)" + Box(310, 20, 20, 80, 80, "Blue") + R"(]}]}],
 "spreads": [
  {"id": 400, "pages": [{"id": 401, "bounds": [0, 0, 200, 200], "master": "A-Master", "masterPage": 1}],
   "layers": [{"id": 403, "layer": "L", "items": [)" + NameText(410, 20) + R"(]}]},
  {"id": 500, "pages": [{"id": 501, "bounds": [0, 0, 200, 200], "master": "B-Master"}, {"id": 502, "bounds": [200, 0, 400, 200]}],
   "layers": [{"id": 503, "layer": "L", "items": [)" + NameText(510, 20) + ", " + NameText(520, 220) + R"(]}]},
  {"id": 600, "pages": [{"id": 601, "bounds": [0, 0, 200, 200], "master": "A-Master", "overridden": [210]}],
   "layers": [{"id": 603, "layer": "L", "items": [)" + Box(610, 100, 20, 160, 80, "Yellow", R"(, "masterItem": 210)") +
                              ", " + NameText(620, 20) + "]}]}]}");
    const ProgramRun run = RunJob("masters.json");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<Raster> sheets = RenderSheets();
    ASSERT_EQ(sheets.size(), 8u) << "four pages for each of two records";

    // At the masters' frame, and where the overriding copy lies.
    const std::vector<std::vector<Probe>> pages = {
        {{50, 50, kGreen}, {130, 50, kWhite}},   // cover: the right master page
        {{50, 50, kBlue}, {130, 50, kWhite}},    // master B
        {{50, 50, kWhite}, {130, 50, kWhite}},   // no master
        {{50, 50, kWhite}, {130, 50, kYellow}},  // the override, not the master's item
    };
    for (size_t p = 0; p < pages.size(); ++p) {
        const Raster exported = Export("masters.json", static_cast<int>(p) + 1);
        for (const Probe& probe : pages[p]) {
            EXPECT_TRUE(exported.At(probe.x, probe.y).Near(probe.colour)) << "export of page " << p + 1;
            for (size_t record = 0; record < 2; ++record) {
                const Raster& sheet = sheets[record * pages.size() + p];
                EXPECT_TRUE(sheet.At(probe.x, probe.y).Near(probe.colour))
                    << "record " << record + 1 << ", page " << p + 1 << " at " << probe.x << "," << probe.y;
            }
        }
    }
}

// A template of two page sizes: the second page (200 x 120 in a document of
// 300 x 200) keeps its size when merged, and its background (a static run
// with the optimiser, a static element without) and its photo (a variable
// element) land together on the sheet, the page centred on the paper, as the
// host's export of that page shows them.
class MergedPageSizeTest : public MergedPagesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MergedPageSizeTest, APageOfItsOwnSizePrintsWhole) {
    const ProgramRun set = vdptest::RunProgram(ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/vespren-settings") +
                                               " --roaming-folder " + ShellQuoted(folder_ / "roaming") +
                                               " set enablePlenwise=" + (GetParam() ? "1" : "0") + " 2>&1");
    ASSERT_EQ(set.exitCode, 0) << set.output;
    const std::string photo =
        R"(, "content": {"id": 35, "class": "placed", "bounds": [20, 20, 80, 80], "link": {"id": 36, "file": "photos/customer.jpg"}})";
    Write("sizes.json", std::string(kDocumentStart) + R"("name": "Sizes.lyt", "pageSize": [300, 200],
 "spreads": [
  {"id": 400, "pages": [{"id": 401, "bounds": [0, 0, 300, 200]}],
   "layers": [{"id": 403, "layer": "L", "items": [)" + Box(404, 0, 0, 300, 200, "Blue") + ", " + NameText(410, 20) +
                            R"(]}]},
  {"id": 500, "pages": [{"id": 501, "bounds": [0, 0, 200, 120]}],
   "layers": [{"id": 503, "layer": "L", "items": [)" + Box(504, 0, 0, 200, 120, "Yellow") + ", " +
                            Box(34, 20, 20, 80, 80, "None", photo) + "]}]}]}");
    const ProgramRun run = RunJob("sizes.json", R"("34": "Photo")");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<Raster> sheets = RenderSheets();
    ASSERT_EQ(sheets.size(), 4u);

    // The small page's points, from its top-left corner; on the sheet of the
    // document's size the page lies centred: 50 points in, 40 down.
    const Raster exported = Export("sizes.json", 2);
    ASSERT_EQ(exported.width, 200);
    ASSERT_EQ(exported.height, 120);
    const std::vector<Probe> background = {
        {5, 5, kYellow}, {190, 110, kYellow}, {100, 60, kYellow}, {10, 100, kYellow}};
    for (size_t record = 0; record < 2; ++record) {
        SCOPED_TRACE("record " + std::to_string(record + 1));
        const Raster& big = sheets[record * 2];
        EXPECT_TRUE(big.At(5, 5).Near(kBlue));
        EXPECT_TRUE(big.At(295, 195).Near(kBlue));
        const Raster& small = sheets[record * 2 + 1];
        ASSERT_EQ(small.width, 300);
        ASSERT_EQ(small.height, 200);
        for (const Probe& probe : background) {
            EXPECT_TRUE(exported.At(probe.x, probe.y).Near(probe.colour)) << "export at " << probe.x << "," << probe.y;
            EXPECT_TRUE(small.At(50 + probe.x, 40 + probe.y).Near(probe.colour))
                << "sheet at page point " << probe.x << "," << probe.y;
        }
        // The photo where the page's frame is, inside the background.
        EXPECT_TRUE(small.At(50 + 50, 40 + 50).Near(record == 0 ? kPhotoA : kPhotoB));
        EXPECT_TRUE(small.At(50 + 50, 40 + 90).Near(kYellow)) << "below the photo";
        // Around the page the paper stays white.
        for (const auto& [x, y] : {std::pair{20, 20}, std::pair{280, 180}, std::pair{150, 20}, std::pair{150, 180}})
            EXPECT_TRUE(small.At(x, y).Near(kWhite)) << "paper at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Optimiser, MergedPageSizeTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OptimiserOn" : "OptimiserOff";
                         });

// What the merge cannot fill is said in the job's report and in the job
// file's warning report, once for the job (a misspelt placeholder, one on a
// master page, a picture field that names a master item, data that is not
// UTF-8) or with the record (a picture file that is missing); a header name
// with blanks around it still fills its placeholder, and the Windows-1252
// data prints its accents.
TEST_F(MergedPagesTest, WhatTheMergeCannotFillIsAWarningOfTheJob) {
    Write("warn.json", std::string(kDocumentStart) + R"("name": "Warn.lyt", "pageSize": [300, 200],
 "masterSpreads": [{"id": 200, "name": "A-Master", "pages": [{"id": 201, "bounds": [0, 0, 300, 200]}],
   "layers": [{"id": 203, "layer": "L", "items": [)" + Box(210, 200, 20, 280, 80, "None") + R"(,
     {"id": 220, "class": "text", "bounds": [20, 170, 280, 190], "column": 221, "story": {"id": 222, "text": "\u00abPostcode\u00bb"}}]}]}],
 "spreads": [{"id": 400, "pages": [{"id": 401, "bounds": [0, 0, 300, 200], "master": "A-Master"}],
   "layers": [{"id": 403, "layer": "L", "items": [
     {"id": 34, "class": "frame", "bounds": [20, 20, 80, 80], "stroke": "None", "content": {"id": 35, "class": "placed", "bounds": [20, 20, 80, 80], "link": {"id": 36, "file": "photos/customer.jpg"}}},
     {"id": 410, "class": "text", "bounds": [100, 20, 290, 160], "column": 411, "story": {"id": 412, "text": "\u00abName\u00bb\r\u00abCitty\u00bb\r\u00abCity\u00bb"}}]}]}]})");
    Write("latin1.csv",
          "Name, City ,Photo\r\nJos\xE9 P\xE9rez,M\xE1laga,photos/customer00.jpg\r\nAnna,Oslo,photos/nothere.jpg\r\n");
    const ProgramRun run = RunJob("warn.json", R"("34": "Photo", "210": "Photo")", "latin1.csv");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> warnings = {
        "The placeholder \xC2\xABPostcode\xC2\xBB is on the master spread A-Master: master pages are not merged, it "
        "prints as it stands.",
        "The picture field Photo names item 210, which is no frame of the document's pages (a master item, say): it "
        "is ignored.",
        "The placeholder \xC2\xAB" "Citty\xC2\xBB names no field of the data: it prints as it stands.",
        "The data is not UTF-8: it was read as Windows-1252 (Western European).",
        "Record 2: the picture photos/nothere.jpg is missing.",
    };
    const std::string header = ReadWholeFile(JobFile());
    EXPECT_EQ(run.output.find("No warnings"), std::string::npos) << run.output;
    for (const std::string& warning : warnings) {
        EXPECT_EQ(vdptest::CountOccurrences(run.output, "\t" + warning + "\n"), 1u) << warning << "\n" << run.output;
        EXPECT_NE(header.find("%% \t" + warning + "\r\n"), std::string::npos) << warning;
    }
    EXPECT_EQ(run.output.find("\xC2\xAB" "City\xC2\xBB"), std::string::npos) << "the header's \" City \" fills it";
    // The host's own summary after the report stays.
    EXPECT_NE(run.output.find("nothere.jpg: missing (placeholder drawn 1 time)"), std::string::npos) << run.output;
    // The first record's text as the element draws it (Latin-1 in the host's font).
    EXPECT_NE(header.find("(Jos\\351 P\\351rez)"), std::string::npos);
    EXPECT_NE(header.find("(M\\341laga)"), std::string::npos);
}

// A record's picture the host cannot draw (a JPEG the decoder refuses, a
// damaged PDF) is refused where the merge points the frame at it, and the
// job's report lists it with its record, as it does a missing one; the frame
// prints the host's placeholder, the records with sound pictures print them,
// and the job ends as a job with warnings does.
TEST_F(MergedPagesTest, ARecordsDamagedPictureIsAWarningOfTheJob) {
    std::string jpeg = ReadWholeFile(folder_ / "photos/customer00.jpg");
    const size_t scan = jpeg.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    jpeg[scan + 5] = '\x0D';  // the scan's first component: none of the frame's
    Write("photos/damaged.jpg", jpeg);
    Write("photos/damaged.pdf", "%PDF-1.4\n1 0 obj << /Pages 2 0 R >>\nnothing more\n");
    Write("pictures.json", std::string(kDocumentStart) + R"("name": "Pictures.lyt", "pageSize": [300, 200],
 "spreads": [{"id": 400, "pages": [{"id": 401, "bounds": [0, 0, 300, 200]}],
   "layers": [{"id": 403, "layer": "L", "items": [
     {"id": 34, "class": "frame", "bounds": [20, 20, 80, 80], "stroke": "None", "content": {"id": 35, "class": "placed", "bounds": [20, 20, 80, 80], "link": {"id": 36, "file": "photos/customer.jpg"}}},
     )" + NameText(410, 100) + "]}]}]}");
    Write("pictures.csv", "Name,Photo\nAnn,photos/customer00.jpg\nBo,photos/damaged.jpg\nCy,photos/damaged.pdf\n"
                          "Di,photos/nothere.jpg\n");
    const ProgramRun run = RunJob("pictures.json", R"("34": "Photo")", "pictures.csv");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> warnings = {
        "Record 2: the picture photos/damaged.jpg cannot be read.",
        "Record 3: the picture photos/damaged.pdf cannot be read.",
        "Record 4: the picture photos/nothere.jpg is missing.",
    };
    const std::string header = ReadWholeFile(JobFile());
    for (const std::string& warning : warnings) {
        EXPECT_EQ(vdptest::CountOccurrences(run.output, "\t" + warning + "\n"), 1u) << warning << "\n" << run.output;
        EXPECT_NE(header.find("%% \t" + warning + "\r\n"), std::string::npos) << warning;
    }
    EXPECT_EQ(run.output.find("customer00.jpg cannot"), std::string::npos) << run.output;
    // The host's own summary after the report names why.
    EXPECT_NE(run.output.find("damaged.jpg: damaged JPEG: "), std::string::npos) << run.output;
    const std::vector<Raster> sheets = RenderSheets();
    ASSERT_EQ(sheets.size(), 4u);
    const Rgb placeholder{217, 217, 217};
    EXPECT_TRUE(sheets[0].At(50, 50).Near(kPhotoA));
    for (size_t record = 1; record < 4; ++record)
        EXPECT_TRUE(sheets[record].At(30, 50).Near(placeholder)) << "record " << record + 1;
}

// A job whose merge fills everything says nothing more.
TEST_F(MergedPagesTest, AJobWithEverythingFilledHasNoWarnings) {
    Write("plain.json", std::string(kDocumentStart) + R"("name": "Plain.lyt", "pageSize": [200, 200],
 "spreads": [{"id": 400, "pages": [{"id": 401, "bounds": [0, 0, 200, 200]}],
   "layers": [{"id": 403, "layer": "L", "items": [)" + NameText(410, 20) + "]}]}]}");
    const ProgramRun run = RunJob("plain.json");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Warnings:\n\tNo warnings."), std::string::npos) << run.output;
    EXPECT_NE(ReadWholeFile(JobFile()).find("%%\tNo Warnings"), std::string::npos);
}

}  // namespace
}  // namespace vesprentest
