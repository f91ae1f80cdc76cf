// PDF export through Ghostscript's pdfwrite, checked with pdfinfo and
// renderings, and what happens when Ghostscript fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>

#include "../../host/src/export/ghostscript.h"
#include "export_test_support.h"
#include "host/host_runtime.h"

namespace {

using namespace exporttest;

// pdfinfo's exit code is ignored and stderr is merged into the result. A missing or broken PDF
// therefore yields pdfinfo's error text, which the find checks print when they fail.
std::string PdfInfo(const std::string& path) {
    std::string out;
    RunCommand("pdfinfo " + Quote(path), &out);
    return out;
}

// Points Ghostscript at a stand-in for one test.
class GhostscriptStandIn {
public:
    // Writes an executable /bin/sh script and points VDPHOST_GS at it, replacing any earlier
    // value, so exports in this test run the script as Ghostscript.
    GhostscriptStandIn(const std::string& path, const std::string& script) {
        doctest::WriteFile(path, "#!/bin/sh\n" + script);
        ::chmod(path.c_str(), 0755);
        ::setenv("VDPHOST_GS", path.c_str(), 1);
    }
    // Unsets VDPHOST_GS rather than restoring an earlier value, so a value set before the test
    // does not survive it.
    ~GhostscriptStandIn() { ::unsetenv("VDPHOST_GS"); }
};

// rfind with position 0 matches only at the start of a name, so only names beginning ".vdpexport-"
// count. Only the folder's top level is searched.
bool LeavesNoTemporaryFile(const std::string& folder) {
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind(".vdpexport-", 0) == 0) return false;
    return true;
}

TEST(ExportPDFTest, PostcardWithBleedsIsOnePageOfThePageAndItsBleedsRenderedAsTheEPSIs) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenPostcard();
    const std::string out = f.Path("postcard.pdf");
    // A bleed of 9 points on every side should make the single page 450 by 306 points. At 72 dpi
    // the rendering is then 450 pixels wide, and pixel (4, 4) lies inside the top-left bleed.
    ASSERT_EQ(f.ExportPDF(doc, out, {0}, 9), host::kSuccess);
    const std::string info = PdfInfo(out);
    EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       450 x 306 pts"), std::string::npos) << info;
    const Image image = Render(out, false);
    ASSERT_EQ(image.width, 450);
    EXPECT_TRUE(Near(image.At(4, 4), ReferenceColour("0.4 0.1 0 0 setcmykcolor"))) << Describe(image.At(4, 4));
    // Red and green are the colours of the placed EPS and JPEG that OpenPostcard writes. The green
    // check allows 30 instead of the default 12 because JPEG compression shifts colours.
    EXPECT_TRUE(Near(image.At(81, 54), {255, 0, 0})) << Describe(image.At(81, 54));
    EXPECT_TRUE(Near(image.At(117, 189), {0, 255, 0}, 30)) << Describe(image.At(117, 189));
    EXPECT_TRUE(LeavesNoTemporaryFile(f.Folder().path()));
}

TEST(ExportPDFTest, APageNamedTwiceIsOutputTwice) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenLetter();
    const std::string out = f.Path("letter.pdf");
    // Indices {0, 1, 0} name the first page, the second and the first again, so pdfinfo must count
    // 3 pages.
    ASSERT_EQ(f.ExportPDF(doc, out, {0, 1, 0}, 0), host::kSuccess);
    EXPECT_NE(PdfInfo(out).find("Pages:           3\n"), std::string::npos);
    const Rgb blue = ReferenceColour("1 0.6 0 0.1 setcmykcolor");
    // Render's page numbers are 1-based. Page 2 is the document's second page and must show the
    // blue fill; page 3 repeats the first and must not.
    EXPECT_TRUE(Near(Render(out, false, 2).At(156, 156), blue)) << "page 2 in the middle";
    EXPECT_FALSE(Near(Render(out, false, 3).At(156, 156), blue)) << "page 1 again at the end";
}

TEST(ExportPDFTest, OddPathsReachGhostscriptUnchanged) {
    ExportFixture f;
    WriteLetterheadPDF(f.Path("plain.pdf"));
    // The rename happens after Ghostscript writes the file. The link name then holds quotes, a
    // space and %d, which a shell or Ghostscript's %d page-number pattern in an output name would
    // alter if the name were not quoted.
    std::filesystem::rename(f.Path("plain.pdf"), f.Path("odd 'name' \"q\" \xC3\xA9 100%d.pdf"));
    // The frame is placed at [72, 72, 216, 144], whose midpoint is (144, 108), the pixel checked
    // below. The placed PDF's second page is magenta, and magenta is the colour expected there.
    const std::string items = R"([{"id": 40, "class": "frame", "bounds": [72, 72, 216, 144], "stroke": "None",
        "content": {"id": 41, "class": "placed", "bounds": [72, 72, 216, 144], "index": 2,
        "link": {"id": 42, "file": "odd 'name' \"q\" \u00e9 100%d.pdf"}}}])";
    const host::UIDRef doc = f.OpenText("odd.json", doctest::SimpleDocument(items));
    std::filesystem::create_directories(f.Path("out folder \xC3\xA9"));
    const std::string out = f.Path("out folder \xC3\xA9/it's a \"pdf\" %d.pdf");
    ASSERT_EQ(f.ExportPDF(doc, out, {0}, 0), host::kSuccess);
    // Each warning becomes a separate failure, so a mangled path that the export only warns about
    // still fails the test.
    for (const std::string& w : f.Host().LastExportWarnings()) ADD_FAILURE() << w;
    EXPECT_TRUE(Near(Render(out, false).At(144, 108), ReferenceColour("0 1 0 0 setcmykcolor")));
}

struct FailureCase {
    const char* name;
    const char* script;    // the Ghostscript stand-in; empty: the real one
    bool missingFolder;    // the target's folder does not exist
    const char* alertText;
};

// Lets gtest print a parameter as its name.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class PDFFailureTest : public ::testing::TestWithParam<FailureCase> {};

TEST_P(PDFFailureTest, FailsTheCommandWithAnAlertAndNoFile) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenPostcard();
    std::unique_ptr<GhostscriptStandIn> standIn;
    if (*GetParam().script != '\0')
        standIn = std::make_unique<GhostscriptStandIn>(f.Path("fake-gs"), GetParam().script);
    // CannotStart has an empty script, so no GhostscriptStandIn clears this variable; the unsetenv
    // below does.
    if (std::string(GetParam().name) == "CannotStart") ::setenv("VDPHOST_GS", f.Path("no-such-gs").c_str(), 1);
    // UnwritableTarget aims at a folder that does not exist.
    const std::string out = GetParam().missingFolder ? f.Path("no such folder/a.pdf") : f.Path("a.pdf");
    f.Host().ClearAlerts();
    EXPECT_NE(f.ExportPDF(doc, out, {0}, 0), host::kSuccess);
    EXPECT_FALSE(Exists(out));
    EXPECT_TRUE(LeavesNoTemporaryFile(f.Folder().path()));
    ::unsetenv("VDPHOST_GS");
    ASSERT_FALSE(f.Host().Alerts().empty());
    EXPECT_EQ(f.Host().Alerts().back().kind, host::CAlert::Kind::Error);
    EXPECT_NE(f.Host().Alerts().back().text.find(GetParam().alertText), std::string::npos)
        << f.Host().Alerts().back().text;
}

// The lambda names each instance after its case, for example Failures/PDFFailureTest.ExitsOne.
INSTANTIATE_TEST_SUITE_P(
    Failures, PDFFailureTest,
    ::testing::Values(FailureCase{"ExitsOne", "echo 'Error: /undefined in foo' >&2\nexit 1\n", false,
                                  "Error: /undefined in foo"},
                      FailureCase{"WritesNothing", "exit 0\n", false, "wrote nothing"},
                      FailureCase{"CannotStart", "", false, "did not start"},
                      FailureCase{"UnwritableTarget", "", true, "cannot write"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EndlessCase {
    const char* name;
    const char* script;
};

void PrintTo(const EndlessCase& c, std::ostream* out) { *out << c.name; }

class GhostscriptTimeLimitTest : public ::testing::TestWithParam<EndlessCase> {};

TEST_P(GhostscriptTimeLimitTest, ARunPastTheLimitIsStoppedAndTheExportFails) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenPostcard();
    GhostscriptStandIn standIn(f.Path("fake-gs"), GetParam().script);
    // Only 300 ms against a 60-second script. The previous limit is returned here and restored
    // right after the export, before any ASSERT can return early.
    const auto limit = host::exp::SetGhostscriptTimeLimit(std::chrono::milliseconds(300));
    f.Host().ClearAlerts();
    const host::ErrorCode result = f.ExportPDF(doc, f.Path("a.pdf"), {0}, 0);
    host::exp::SetGhostscriptTimeLimit(limit);
    EXPECT_NE(result, host::kSuccess);
    EXPECT_FALSE(Exists(f.Path("a.pdf")));
    EXPECT_TRUE(LeavesNoTemporaryFile(f.Folder().path()));
    ASSERT_FALSE(f.Host().Alerts().empty());
    EXPECT_NE(f.Host().Alerts().back().text.find("timed out"), std::string::npos) << f.Host().Alerts().back().text;
}

// The three cases: a plain sleep; a script that closes its output so end of output cannot pass for
// its exit; and one that writes without end.
INSTANTIATE_TEST_SUITE_P(Runs, GhostscriptTimeLimitTest,
                         ::testing::Values(EndlessCase{"NeverEnds", "exec sleep 60\n"},
                                           EndlessCase{"ClosesItsOutputAndGoesOn", "exec >/dev/null 2>&1\nexec sleep 60\n"},
                                           EndlessCase{"KeepsWriting", "exec yes\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GhostscriptDescriptorTest, ConvertingAPlacedPDFPageLeavesTheExportsOutputToTheHost) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenLetter();
    // Counts the stand-in's descriptors open on the export's file, then fails.
    GhostscriptStandIn standIn(f.Path("fake-gs"), "echo open: $(ls -l /proc/$$/fd | grep -c vdpexport) >&2\nexit 1\n");
    ASSERT_EQ(f.ExportEPS(doc, f.Path("letter.eps"), {0}, 0), host::kSuccess);
    // The script's failure yields warnings rather than a failed export. Requiring at least one
    // warning proves the script ran, so "open: 0" cannot pass with no warnings.
    ASSERT_FALSE(f.Host().LastExportWarnings().empty());
    for (const std::string& w : f.Host().LastExportWarnings())
        EXPECT_NE(w.find("open: 0"), std::string::npos) << w;
}

}  // namespace
