// Whole jobs through the page pass: the postcard with a background, a logo,
// a merged photo and a text frame, three records over two photos. Each
// element file is rendered by Ghostscript and checked pixel by pixel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "host/export_prefs.h"
#include "host/host_ids.h"
#include "host/session.h"
#include "job/job_tables.h"
#include "job_run_fixture.h"
#include "raster_support.h"

namespace vesprentest {
namespace {

namespace fs = std::filesystem;

const Rgb kSky{146, 198, 235};  // Ghostscript's rendering of the swatch (CMYK 0.4, 0.1, 0, 0)
const Rgb kLogo{255, 140, 0};
const Rgb kPhotoA{200, 30, 30};  // customer00.jpg
const Rgb kPhotoB{30, 160, 40};  // customer01.jpg

// Points on the page (no bleeds): a corner of the background only, the
// logo's and the photo's centres, and the text frame.
constexpr int kCornerX = 4, kCornerY = 4;
constexpr int kLogoX = 72, kLogoY = 45;
constexpr int kPhotoX = 108, kPhotoY = 180;
constexpr int kTextLeft = 234, kTextTop = 144, kTextRight = 414, kTextBottom = 252;

struct Placement {
    int32_t page = 0;
    std::string path;
    int32_t picture = -1;
    int32_t offsetX = 0, offsetY = 0;
};
struct Picture {
    std::string element;
    int32_t useCount = 0;
};

const char* const kMarkers[] = {
    "%%KVNDocumentHeader",     "%%KVNBeginDocumentProlog", "%%KVNEndDocumentProlog", "%%KVNBeginDocumentSetup",
    "%%KVNEndDocumentSetup",   "%%KVNBeginPageSetup",      "%%KVNEndPageSetup",      "%%KVNBeginPageContent",
    "%%KVNEndPageContent",     "%%KVNBeginPageTrailer",    "%%KVNEndPageTrailer",    "%%KVNBeginDocumentTrailer",
    "%%KVNEndDocumentTrailer",
};

// A field of pdfinfo's output, without the padding.
std::string InfoField(const std::string& info, const std::string& name) {
    const size_t at = info.find(name + ":");
    if (at == std::string::npos) return {};
    size_t start = at + name.size() + 1;
    while (start < info.size() && info[start] == ' ') ++start;
    return info.substr(start, info.find('\n', start) - start);
}

class PagePassJobTest : public JobRunTest {
protected:
    void SetUp() override {
        JobRunTest::SetUp();
        // Element files beside the job file, where the job's end leaves them.
        vespren::Settings().vps.elementTypeIndex = 1;
        // The page pass's own decisions over the page's items: the optimiser
        // would put the background and the logo into one run file first.
        vespren::Settings().vps.enablePlenwise = 0;
        const std::string script = std::string(VDP_SOURCE_DIR) + "/examples/make_postcard_data.py";
        ASSERT_EQ(std::system(("python3 '" + script + "' '" + folder_.path() + "' 3").c_str()), 0);
        fs::copy_file(std::string(VDP_SOURCE_DIR) + "/tests/vps_driver/data/postcard_page_pass.json",
                      folder_ / "postcard.json");
        std::ofstream csv(folder_ / "data.csv", std::ios::binary);
        csv << "Name,Street,City,Postcode,Photo\n"
            << "Person 1,1 Mill Road,York,YO1 1AA,photos/customer00.jpg\n"
            << "Person 2,2 Mill Road,York,YO1 2BB,photos/customer01.jpg\n"
            << "Person 3,3 Mill Road,York,YO1 3CC,photos/customer00.jpg\n";
    }

    // Runs the job and keeps the tables as the job file found them: 538
    // composes the job file's name before the file is written (the first
    // 538, the name check at job start, finds them empty).
    void RunJob() {
        const std::string path = folder_ / "job.json";
        std::ofstream job(path, std::ios::binary);
        job << "{\"document\": \"postcard.json\", \"data\": \"data.csv\", \"pictureFields\": {\"34\": \"Photo\"},"
               " \"postScriptFrames\": {\"40\": 2}}";
        job.close();
        Merge().SetRequestObserver([this](int32_t opcode) {
            if (opcode == 538 && vespren::Elements().Count() != 0) Snapshot();
        });
        StartMergeJob(path);
        RunUntilIdle();
        Merge().SetRequestObserver(nullptr);
        ASSERT_EQ(vespren::Job().jobFailed, 0);
    }

    void Snapshot() {
        for (const vespren::ElementEntry& e : vespren::Elements().entries)
            placements_.push_back({e.pageEntryIndex, e.elementPath != nullptr ? e.elementPath : "", e.pictureIndex,
                                   e.offsetX, e.offsetY});
        for (const vespren::PictureEntry& p : vespren::Pictures().entries)
            pictures_.push_back({p.elementPath != nullptr ? p.elementPath : "", p.useCount});
    }

    std::vector<Placement> PagePlacements(int32_t page) const {
        std::vector<Placement> out;
        for (const Placement& p : placements_)
            if (p.page == page) out.push_back(p);
        return out;
    }

    static bool IsPicture(const Placement& p) { return fs::path(p.path).filename().string().find("_P") != std::string::npos; }

    Raster Render(const std::string& file) {
        std::string error;
        Raster raster = RenderElement(file, &error);
        EXPECT_GT(raster.width, 0) << file << ": " << error;
        return raster;
    }

    // The pixel checks every element format shares.
    void CheckElementPixels(int32_t record) {
        const std::vector<Placement> page = PagePlacements(record - 1);
        ASSERT_EQ(page.size(), 4u);
        const Raster background = Render(page[0].path);
        EXPECT_TRUE(background.At(kCornerX, kCornerY).Near(kSky));
        EXPECT_TRUE(background.At(kLogoX, kLogoY).Near(kSky)) << "the logo is not drawn in the background's element";
        EXPECT_TRUE(background.At(kPhotoX, kPhotoY).Near(kSky));

        const Raster logo = Render(page[1].path);
        EXPECT_TRUE(logo.At(kLogoX, kLogoY).Near(kLogo));
        EXPECT_TRUE(logo.At(kCornerX, kCornerY).IsWhite());

        const Raster photo = Render(page[2].path);
        EXPECT_TRUE(photo.At(kPhotoX, kPhotoY).Near(record == 2 ? kPhotoB : kPhotoA));
        EXPECT_TRUE(photo.At(kCornerX, kCornerY).IsWhite());

        const Raster run = Render(page[3].path);
        EXPECT_GT(run.DarkPixels(kTextLeft, kTextTop, kTextRight, kTextBottom), 20);
        EXPECT_EQ(run.DarkPixels(0, 0, kTextLeft - 2, run.height), 0) << "only the text frame is drawn";
        EXPECT_TRUE(run.At(kCornerX, kCornerY).IsWhite());
    }

    std::vector<Placement> placements_;
    std::vector<Picture> pictures_;
};

TEST_F(PagePassJobTest, ThreeRecordsPlaceBackgroundLogoPhotoAndRunAsRenderedElements) {
    RunJob();
    ASSERT_EQ(placements_.size(), 12u);
    for (int32_t page = 0; page < 3; ++page) {
        const std::vector<Placement> p = PagePlacements(page);
        ASSERT_EQ(p.size(), 4u) << "page " << page;
        EXPECT_TRUE(IsPicture(p[0]) && IsPicture(p[1]) && IsPicture(p[2])) << "background, logo and photo";
        EXPECT_FALSE(IsPicture(p[3])) << "the text is a run";
        EXPECT_EQ(p[0].picture, -1) << "an empty frame has no source";
        for (const Placement& e : p) EXPECT_TRUE(fs::is_regular_file(e.path)) << e.path;
    }

    // The logo: one file, placed three times unshifted.
    const Placement logo = PagePlacements(0)[1];
    ASSERT_GE(logo.picture, 0);
    for (int32_t page = 1; page < 3; ++page) {
        EXPECT_EQ(PagePlacements(page)[1].path, logo.path);
        EXPECT_EQ(PagePlacements(page)[1].offsetX, 0);
        EXPECT_EQ(PagePlacements(page)[1].offsetY, 0);
    }
    EXPECT_EQ(pictures_[static_cast<size_t>(logo.picture)].useCount, 3);
    // Record 3 shows record 1's photo again; record 2 has its own.
    EXPECT_EQ(PagePlacements(2)[2].path, PagePlacements(0)[2].path);
    EXPECT_NE(PagePlacements(1)[2].path, PagePlacements(0)[2].path);
    std::set<std::string> files;
    for (const Placement& p : placements_) files.insert(p.path);
    EXPECT_EQ(files.size(), 3u + 1u + 2u + 3u) << "backgrounds and runs per record, one logo, two photos";

    for (int32_t record = 1; record <= 3; ++record) CheckElementPixels(record);
    for (int32_t record = 1; record <= 3; ++record) {
        const std::string run = ReadWholeFile(PagePlacements(record - 1)[3].path);
        EXPECT_NE(run.find("(Person " + std::to_string(record) + ")"), std::string::npos) << "record " << record;
    }
}

TEST_F(PagePassJobTest, EveryElementCarriesTheMarkersAndTheDesignatedPostScript) {
    RunJob();
    ASSERT_FALSE(placements_.empty());
    std::set<std::string> files;
    for (const Placement& p : placements_) files.insert(p.path);
    for (const std::string& file : files) {
        const std::string text = ReadWholeFile(file);
        size_t at = 0;
        for (const char* marker : kMarkers) {
            const size_t found = text.find(marker, at);
            ASSERT_NE(found, std::string::npos) << file << " lacks " << marker << " after offset " << at;
            at = found + 1;
        }
        EXPECT_NE(text.find("%%KVNBeginDocumentProlog\n/KVNFramePS 1 def"), std::string::npos) << file;
        EXPECT_EQ(text.find("KVN_CACHE_BEGIN"), std::string::npos) << "the image-cache option is off";
    }
}

TEST_F(PagePassJobTest, TheImageCacheSetFollowsTheEndOfThePrologAndTheFilesStillRender) {
    vespren::Settings().imageCache = 1;
    RunJob();
    ASSERT_FALSE(placements_.empty());
    const std::string text = ReadWholeFile(placements_.front().path);
    EXPECT_NE(text.find("%%KVNEndDocumentProlog\n%% KVN_CACHE_BEGIN"), std::string::npos);
    EXPECT_NE(text.find("%% KVN_CACHE_END (%%KVNEndDocumentProlog)"), std::string::npos);
    CheckElementPixels(1);
}

TEST_F(PagePassJobTest, PdfElementsAreOnePageFilesOfThePageSize) {
    vespren::Settings().vps.elementFormatIndex = 2;  // PDF
    RunJob();
    ASSERT_EQ(placements_.size(), 12u);
    for (const Placement& p : placements_) {
        EXPECT_EQ(fs::path(p.path).extension(), ".pdf");
        const std::string info = CommandOutput("pdfinfo '" + p.path + "' 2>&1");
        EXPECT_EQ(InfoField(info, "Pages"), "1") << info;
        EXPECT_EQ(InfoField(info, "Page size"), "432 x 288 pts") << info;
    }
    for (int32_t record = 1; record <= 3; ++record) CheckElementPixels(record);
}

TEST_F(PagePassJobTest, TheSessionsExportPreferencesAfterTheJobEqualThoseBefore) {
    host::InterfacePtr<host::IPMUnknown> workspace(host::GetExecutionContextSession()->QueryWorkspace());
    host::InterfacePtr<host::IEPSExportPrefs> eps(workspace.get(), host::IID_IEPSEXPORTPREFS);
    host::InterfacePtr<host::IPDFExportPrefs> pdf(workspace.get(), host::IID_IPDFEXPORTPREFS);
    ASSERT_TRUE(eps && pdf);
    const std::string rangeBefore = eps->GetPageRange().GetUTF8String();
    const int32_t formatBefore = eps->GetPageRangeFormat();
    const double bleedBefore = eps->GetBleedTop();
    const host::UID flattenerBefore = eps->GetFlattenerStyle();
    const int32_t pdfBleedsBefore = pdf->GetUseBleeds();
    const int32_t pdfFontsBefore = pdf->GetFontEmbedding();
    RunJob();
    EXPECT_EQ(eps->GetPageRange().GetUTF8String(), rangeBefore);
    EXPECT_EQ(eps->GetPageRangeFormat(), formatBefore);
    EXPECT_EQ(eps->GetBleedTop(), bleedBefore);
    EXPECT_EQ(eps->GetFlattenerStyle(), flattenerBefore);
    EXPECT_EQ(pdf->GetUseBleeds(), pdfBleedsBefore);
    EXPECT_EQ(pdf->GetFontEmbedding(), pdfFontsBefore);
}

}  // namespace
}  // namespace vesprentest

namespace vesprentest {
namespace {

// The demo's job: 1,000 postcards over twelve photos, default settings but
// element files kept beside the job files. The optimiser puts the template's
// static background and logo into one run file, which every page places as
// one reused picture; each record adds its text run, and the twelve photos
// are exported once each: 1,013 files. (Without the optimiser each record's
// background would be an element of its own and the logo one more: 2,013.)
TEST_F(JobRunTest, TheDemoJobWritesOneElementFilePerRecordPartAndPicture) {
    vespren::Settings().vps.elementTypeIndex = 1;
    const std::string script = std::string(VDP_SOURCE_DIR) + "/examples/make_postcard_data.py";
    ASSERT_EQ(std::system(("python3 '" + script + "' '" + folder_.path() + "' 1000").c_str()), 0);
    for (const char* file : {"postcard_job.json", "postcard_merge.json"})
        fs::copy_file(std::string(VDP_SOURCE_DIR) + "/examples/" + file, folder_ / file);
    StartMergeJob(folder_ / "postcard_job.json");
    RunUntilIdle();
    ASSERT_EQ(vespren::Job().jobFailed, 0);
    int32_t pictures = 0, runs = 0;
    for (const auto& entry : fs::directory_iterator(folder_ / "out")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".eps") continue;
        pictures += name.find("_P") != std::string::npos ? 1 : 0;
        runs += name.find("_O") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(runs, 1000);
    EXPECT_EQ(pictures, 12 + 1);
}

}  // namespace
}  // namespace vesprentest
