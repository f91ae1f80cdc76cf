// What a job prints, against what the host itself draws: small documents
// run through `vdphost job`, the first page of the job file rendered and
// probed at known places, and the same places probed in the host's own
// export of that page as the merge makes it (the template with the first
// record's photo). Static artwork baked by the optimiser, static items
// between variable ones in a group, and borders past an item's path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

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

const Rgb kPhoto{200, 30, 30};  // customer00.jpg, the first record's photo
const Rgb kSky{146, 198, 235};
const Rgb kBlack{35, 31, 32};

// A frame of the swatch `fill`.
std::string Box(int id, double l, double t, double r, double b, const std::string& fill) {
    std::ostringstream text;
    text << "{\"id\": " << id << ", \"class\": \"frame\", \"bounds\": " << BoundsText(l, t, r, b) << ", \"fill\": \""
         << fill << "\", \"stroke\": \"None\"}";
    return text.str();
}

// The photo frame 34 that the record's "Photo" fills.
std::string Photo(double l, double t, double r, double b) {
    return PlacedItem(34, l, t, r, b, "photos/customer.jpg");
}

// The record's name on a text frame.
std::string Name(int id, double l, double t, double r, double b) { return TextItem(id, l, t, r, b, "\u00ABName\u00BB"); }

struct Probe {
    const char* what;
    int x, y;  // points from the page's top-left corner
    Rgb expected;
};

struct PageCase {
    const char* name;
    std::string settings;  // vespren-settings assignments
    std::string items;     // the one layer's items, back to front
    std::vector<Probe> probes;
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class OptimisedPagesTest : public ::testing::Test {
protected:
    void SetUp() override { MakePostcardJobFolder(folder_); }

    // A program of the build with its arguments (quoted by the caller).
    ProgramRun Run(const std::string& program, const std::string& arguments) {
        return vdptest::RunProgram(ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/" + program) + " " + arguments +
                                   " 2>&1");
    }

    // The records first to last of `document` through a job with the driver's
    // `settings` (vespren-settings assignments, may be empty).
    ProgramRun RunJob(const std::string& document, const std::string& settings, int last) {
        if (!settings.empty()) {
            const ProgramRun set =
                Run("vespren-settings", "--roaming-folder " + ShellQuoted(folder_ / "roaming") + " set " + settings);
            EXPECT_EQ(set.exitCode, 0) << set.output;
        }
        std::ofstream(folder_ / "job.json") << "{\"document\": \"" << document
                                            << "\", \"data\": \"postcard_data.csv\", \"records\": {\"first\": 1, "
                                               "\"last\": "
                                            << last
                                            << "}, \"pictureFields\": {\"34\": \"Photo\"}, \"options\": "
                                               "{\"baseJobName\": \"Job\", \"jobFolder\": \"out\"}}";
        return Run("vdphost",
                   "job " + ShellQuoted(folder_ / "job.json") + " --roaming-folder " + ShellQuoted(folder_ / "roaming"));
    }

    // The colour at each probe of each page of the job file.
    std::vector<std::vector<Rgb>> JobColours(const std::vector<Probe>& probes) {
        std::string stream;
        for (const auto& entry : fs::recursive_directory_iterator(folder_ / "out"))
            if (entry.path().extension() == ".vps") stream = entry.path().string();
        std::vector<std::string> arguments = {stream};
        for (const Probe& p : probes) {
            arguments.emplace_back("--probe");
            arguments.push_back(std::to_string(p.x) + "," + std::to_string(p.y));
        }
        int status = -1;
        const std::string said = vdptest::RunPythonCheck("vps_page_probe.py", arguments, &status);
        std::vector<std::vector<Rgb>> pages;
        rapidjson::Document json;
        json.Parse(said.c_str());
        if (status != 0 || !json.IsObject() || json["pages"].Empty()) {
            ADD_FAILURE() << "job file not read: " << said;
            return pages;
        }
        for (const auto& page : json["pages"].GetArray()) {
            pages.emplace_back();
            for (const auto& rgb : page["probes"].GetArray())
                pages.back().push_back({rgb[0].GetInt(), rgb[1].GetInt(), rgb[2].GetInt()});
        }
        return pages;
    }

    // The colour at each probe of the host's own export of the document's
    // first page.
    std::vector<Rgb> ExportColours(const std::string& document, const std::vector<Probe>& probes) {
        const std::string out = folder_ / "export.eps";
        const ProgramRun run =
            Run("vdphost", "export " + ShellQuoted(folder_ / document) + " " + ShellQuoted(out) + " --page 1");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        std::string error;
        const Raster page = RenderElement(out, &error);
        EXPECT_GT(page.width, 0) << error;
        std::vector<Rgb> colours;
        for (const Probe& p : probes) colours.push_back(page.At(p.x, p.y));
        return colours;
    }

    // Every page of the job shows at each probe what the host's export of
    // `exported` shows there, and that is the colour the probe expects.
    void ExpectPagesAsExported(const std::string& exported, const std::vector<Probe>& probes, size_t pageCount,
                               const std::string& jobOutput) {
        const std::vector<std::vector<Rgb>> pages = JobColours(probes);
        const std::vector<Rgb> host = ExportColours(exported, probes);
        ASSERT_EQ(pages.size(), pageCount);
        ASSERT_EQ(host.size(), probes.size());
        for (size_t page = 0; page < pages.size(); ++page) {
            const std::vector<Rgb>& job = pages[page];
            ASSERT_EQ(job.size(), probes.size());
            for (size_t i = 0; i < probes.size(); ++i) {
                const Probe& p = probes[i];
                EXPECT_TRUE(host[i].Near(p.expected, 40))
                    << p.what << ": the host draws " << host[i].r << "," << host[i].g << "," << host[i].b;
                EXPECT_TRUE(job[i].Near(host[i], 40))
                    << "page " << page + 1 << ", " << p.what << ": the job prints " << job[i].r << "," << job[i].g
                    << "," << job[i].b << ", the host draws " << host[i].r << "," << host[i].g << "," << host[i].b
                    << "\n"
                    << jobOutput;
            }
        }
    }

    vdptest::TempFolder folder_;
};

// The postcard of examples/ with PDF elements and the optimiser at its
// defaults: the background and the logo that the optimiser bakes into its
// run file print on every page where the host's export of the postcard
// draws them (the photo and the address change with the record).
TEST_F(OptimisedPagesTest, ThePostcardExampleWithPdfElementsShowsItsBackgroundAndLogo) {
    fs::copy_file(std::string(VDP_SOURCE_DIR) + "/examples/postcard_merge.json", folder_ / "postcard_merge.json");
    const ProgramRun run = RunJob("postcard_merge.json", "elementFormatIndex=2", 2);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectPagesAsExported("postcard_merge.json",
                          {{"background", 300, 40, kSky}, {"logo", 60, 45, {255, 140, 0}}, {"corner", 420, 280, kSky}},
                          2, run.output);
}

class OptimisedPageCaseTest : public OptimisedPagesTest, public ::testing::WithParamInterface<PageCase> {
protected:
    // The template, and the first record's page as the merge makes it.
    void WriteDocuments(const std::string& items) {
        std::string document = LayeredDocument({{"L", "", items}}, 1);
        const std::string swatches = "\"Registration\"]";
        document.replace(document.find(swatches), swatches.size(),
                         "\"Registration\", {\"name\": \"Sky\", \"cmyk\": [0.4, 0.1, 0, 0]}]");
        std::ofstream(folder_ / "template.json") << document;
        std::string merged = document;
        merged.replace(merged.find("customer.jpg"), 12, "customer00.jpg");
        if (const size_t name = merged.find("\u00ABName\u00BB"); name != std::string::npos)
            merged.replace(name, std::string("\u00ABName\u00BB").size(), "Jane Doe");
        std::ofstream(folder_ / "merged.json") << merged;
    }
};

// The first record's page shows at each probe what the host's export of
// that page as merged shows there, and that is the colour the case expects.
TEST_P(OptimisedPageCaseTest, TheJobPrintsWhatTheHostDraws) {
    const PageCase& c = GetParam();
    WriteDocuments(c.items);
    const ProgramRun run = RunJob("template.json", c.settings, 1);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectPagesAsExported("merged.json", c.probes, 1, run.output);
}

// A postcard: a background in the bleed, a logo box, the record's photo.
const std::string kPostcard =
    Box(30, -9, -9, 441, 297, "Sky") + ", " + Box(31, 300, 18, 414, 72, "Black") + ", " + Photo(18, 90, 198, 270);
const std::vector<Probe> kPostcardProbes = {
    {"background", 250, 150, kSky}, {"logo", 350, 45, kBlack}, {"photo", 108, 180, kPhoto}};

// The record's photo, a static sticker on it and the record's name on the
// sticker, in one group; the sticker shows where the name leaves it free.
const std::string kSticker = Box(40, 40, 150, 180, 230, "Black");
const std::vector<Probe> kStickerProbes = {
    {"sticker", 60, 222, kBlack}, {"photo", 30, 100, kPhoto}, {"beside the photo", 300, 200, {255, 255, 255}}};

// A static text frame whose 24-point border reaches 12 points past its path,
// under a photo in front that only the border reaches. (A text frame, since
// an empty graphic frame would be a picture element of its own.)
const std::string kBorder = "{\"id\": 40, \"class\": \"text\", \"bounds\": " + BoundsText(10, 10, 100, 100) +
                            ", \"stroke\": \"Black\", \"strokeWeight\": 24, \"column\": 41, \"story\": {\"id\": 42, "
                            "\"text\": \"Note\"}}, " +
                            Photo(106, 90, 286, 270);
const std::vector<Probe> kBorderProbes = {
    {"photo over the border", 109, 100, kPhoto}, {"border", 60, 106, kBlack}, {"photo", 200, 200, kPhoto}};

INSTANTIATE_TEST_SUITE_P(
    Cases, OptimisedPageCaseTest,
    ::testing::Values(
        PageCase{"PdfElementsShowTheBakedArtwork", "elementFormatIndex=2", kPostcard, kPostcardProbes},
        PageCase{"EpsElementsShowTheBakedArtwork", "", kPostcard, kPostcardProbes},
        PageCase{"PdfElementsWithThePlacedRunFile", "elementFormatIndex=2 optimiserOption=1", kPostcard,
                 kPostcardProbes},
        PageCase{"StickerInAGroupBetweenPhotoAndName", "",
                 GroupItem(50, Photo(18, 90, 198, 270) + ", " + kSticker + ", " + Name(41, 50, 160, 170, 180)),
                 kStickerProbes},
        PageCase{"StickerInANestedGroup", "",
                 GroupItem(50, Photo(18, 90, 198, 270) + ", " +
                                   GroupItem(51, kSticker + ", " + Name(41, 50, 160, 170, 180))),
                 kStickerProbes},
        PageCase{"StickerInAGroupWithPdfElements", "elementFormatIndex=2",
                 GroupItem(50, Photo(18, 90, 198, 270) + ", " + kSticker + ", " + Name(41, 50, 160, 170, 180)),
                 kStickerProbes},
        PageCase{"BorderUnderAPhotoWithTheOptimiser", "", kBorder, kBorderProbes},
        PageCase{"BorderUnderAPhotoWithoutTheOptimiser", "enablePlenwise=0", kBorder, kBorderProbes}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesprentest
