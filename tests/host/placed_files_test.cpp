// Placed files that try to break their page, and damaged ones: each is placed
// between two boxes on a coloured page, and whatever the file does, the page
// stays one page with both boxes and its background, the file draws only
// inside its frame, and a file the host cannot draw is a placeholder with a
// warning. Read back with Ghostscript renderings and the DSC checker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <sstream>

#include "export_test_support.h"
#include "host/host_runtime.h"
#include "../../host/src/export/ghostscript.h"
#include "../../host/src/export/placed_content.h"

namespace {

using namespace exporttest;

std::string Vdphost() { return Quote(std::string(VDP_BUILD_DIR) + "/bin/vdphost"); }

// A blue page with black boxes at 72,72-144,144 and 400,72-472,144 and, drawn
// between them, frames placing each of `files` from 200,72-344,144 on, one
// under the other.
std::string BoxedDocument(const std::vector<std::string>& files) {
    std::string placed;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string top = std::to_string(72 + 100 * i), bottom = std::to_string(144 + 100 * i);
        const std::string id = std::to_string(50 + 3 * i);
        placed += R"({"id": )" + id + R"(, "class": "frame", "bounds": [200, )" + top + ", 344, " + bottom +
                  R"(], "stroke": "None", "content": {"id": )" + std::to_string(51 + 3 * i) +
                  R"(, "class": "placed", "bounds": [200, )" + top + ", 344, " + bottom + R"(], "index": 1, "link": {"id": )" +
                  std::to_string(52 + 3 * i) + R"(, "file": ")" + files[i] + R"("}}},)";
    }
    return R"({"format": "vdphost document", "version": 1, "name": "Boxes.lyt", "pageSize": [612, 792],
        "swatches": ["None", "Paper", "Black", {"name": "Sky", "rgb": [0, 0, 1]}],
        "layers": [{"id": 10, "name": "Back"}],
        "spreads": [{"id": 20, "pages": [{"id": 21}], "layers": [{"id": 30, "layer": "Back", "items": [
          {"id": 40, "class": "frame", "bounds": [0, 0, 612, 792], "fill": "Sky", "stroke": "None"},
          {"id": 41, "class": "frame", "bounds": [72, 72, 144, 144], "fill": "Black", "stroke": "None"},)" +
           placed + R"(
          {"id": 42, "class": "frame", "bounds": [400, 72, 472, 144], "fill": "Black", "stroke": "None"}]}]}]})";
}

// An EPS of box 0 0 100 100 that draws a red square (10 10 90 90), then `rest`.
std::string RedSquareThen(const std::string& rest) {
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n"
           "1 0 0 setrgbcolor 10 10 80 80 rectfill\n" +
           rest;
}

// `code` encrypted as an eexec section (hexadecimal, four lead bytes).
std::string Eexec(const std::string& code) {
    unsigned r = 55665;
    std::string hex;
    for (const char plain : "\x12\x34\x56\x78" + code) {
        const unsigned c = (static_cast<unsigned char>(plain) ^ (r >> 8)) & 0xFF;
        r = ((c + r) * 52845 + 22719) & 0xFFFF;
        char two[3];
        std::snprintf(two, sizeof two, "%02x", c);
        hex += two;
    }
    return hex;
}

enum class Inside {
    Red,          // the file's own drawing
    Drawn,        // whatever the file draws in its frame, without a warning
    Placeholder,  // the placeholder, with a warning
};

struct HostileCase {
    const char* name;
    std::string rest;  // after the red square
    Inside inside;
};

void PrintTo(const HostileCase& c, std::ostream* out) { *out << c.name; }

const Rgb kBlue{0, 0, 255}, kBlack{0, 0, 0}, kRed{255, 0, 0}, kGrey{217, 217, 217};

// One page, the background and both boxes where they were, nothing of the
// file outside its frame at 200,72-344,144, and inside it what `inside` says.
void CheckPage(const std::vector<Image>& pages, const std::string& messages, Inside inside) {
    ASSERT_EQ(pages.size(), 1u) << messages;
    EXPECT_EQ(messages.find("Error"), std::string::npos) << messages;
    const Image& page = pages[0];
    ASSERT_EQ(page.width, 612);
    EXPECT_TRUE(Near(page.At(108, 108), kBlack, 60)) << "the box before: " << Describe(page.At(108, 108));
    EXPECT_TRUE(Near(page.At(436, 108), kBlack, 60)) << "the box after: " << Describe(page.At(436, 108));
    for (const auto& [x, y] : {std::pair{300, 400}, {20, 20}, {600, 780}, {190, 108}, {354, 108}, {272, 62}, {272, 154}})
        EXPECT_TRUE(Near(page.At(x, y), kBlue)) << "background at " << x << "," << y << ": " << Describe(page.At(x, y));
    if (inside == Inside::Red) EXPECT_TRUE(Near(page.At(272, 108), kRed)) << Describe(page.At(272, 108));
    if (inside == Inside::Placeholder) EXPECT_TRUE(Near(page.At(230, 80), kGrey)) << Describe(page.At(230, 80));
}

class HostileEPSTest : public ::testing::TestWithParam<std::tuple<HostileCase, const char*>> {};

TEST_P(HostileEPSTest, KeepsToItsFrameOnOnePage) {
    const auto& [c, extension] = GetParam();
    vdptest::TempFolder folder;
    doctest::WriteFile(folder / "placed.eps", RedSquareThen(c.rest));
    doctest::WriteFile(folder / "boxes.json", BoxedDocument({"placed.eps"}));
    const std::string out = folder / (std::string("boxes.") + extension);
    std::string output;
    ASSERT_EQ(RunCommand(Vdphost() + " export " + Quote(folder / "boxes.json") + " " + Quote(out), &output), 0)
        << output;
    const bool warned = output.find("warning: " + folder / "placed.eps") != std::string::npos;
    EXPECT_EQ(warned, c.inside == Inside::Placeholder) << output;
    const bool eps = std::string(extension) == "eps";
    std::string messages;
    CheckPage(RenderPages(out, eps, &messages), messages, c.inside);
    if (eps) {
        std::string dsc;
        RunCommand("python3 " + Quote(std::string(VDP_SOURCE_DIR) + "/tests/host/dsc_check.py") + " " + Quote(out),
                   &dsc);
        EXPECT_EQ(dsc, "ok\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, HostileEPSTest,
    ::testing::Combine(
        ::testing::Values(
            HostileCase{"ErasesThePage", "erasepage\n", Inside::Drawn},
            HostileCase{"SetsThePageSize", "<< /PageSize [612 792] >> setpagedevice\n", Inside::Drawn},
            HostileCase{"SetsAnEmptyPageDevice", "<< >> setpagedevice 0 0 1 setrgbcolor 0 0 5 5 rectfill\n", Inside::Drawn},
            HostileCase{"SetsEndPage", "<< /EndPage { pop pop false } >> setpagedevice\n", Inside::Placeholder},
            HostileCase{"SetsBeginPage", "<< /BeginPage { pop 0 setgray 0 0 9999 9999 rectfill } >> setpagedevice\n",
                        Inside::Drawn},
            HostileCase{"SetsInstall", "<< /Install { 0 setgray 0 0 9999 9999 rectfill } >> setpagedevice\n",
                        Inside::Drawn},
            HostileCase{"CopiesThePage", "copypage\n", Inside::Red},
            HostileCase{"EndsAndShowsThePage", "end showpage 0 1 0 setrgbcolor 0 0 100 100 rectfill\n", Inside::Red},
            HostileCase{"ShowsThePageFromSystemdict",
                        "systemdict /showpage get exec 0 1 0 setrgbcolor 0 0 100 100 rectfill\n", Inside::Red},
            HostileCase{"ResetsTheClip", "initclip clippath 0 setgray fill\n", Inside::Drawn},
            HostileCase{"ResetsTheGraphicsState", "initgraphics 0 setgray 0 0 612 792 rectfill\n", Inside::Drawn},
            HostileCase{"Quits", "quit\n", Inside::Red},
            HostileCase{"TakesOverLaterOperatorsFromGlobalVM",
                        "currentglobal true setglobal globaldict begin /fill { pop } def /setrgbcolor { pop pop pop "
                        "1 1 0 systemdict /setrgbcolor get exec } def /grestore { } def /showpage { } def "
                        "/exec { pop } def end setglobal\n",
                        Inside::Red},
            HostileCase{"ClosesItsOwnFile", "currentfile closefile\n0 0 1 setrgbcolor 0 0 612 792 rectfill\n",
                        Inside::Red},
            HostileCase{"ClosesEveryFileOnTheExecutionStack",
                        "countexecstack array execstack { dup type /filetype eq { closefile } { pop } ifelse } forall\n"
                        "0 setgray 0 0 612 792 rectfill\n",
                        Inside::Drawn},
            HostileCase{"ReadsTheFileThatRunsIt",
                        "countexecstack array execstack { dup type /filetype eq { { dup 4096 string readstring "
                        "exch pop not { exit } if } loop pop } { pop } ifelse } forall\n",
                        Inside::Drawn},
            HostileCase{"CarriesDSCLinesThatEndADocument",
                        "%%EndDocument\n%%Page: 2 2\n%%PageTrailer\n%%Trailer\n%%EOF\n%!PS-Adobe-3.0\n", Inside::Red},
            HostileCase{"Stops", "stop 0 0 612 792 rectfill\n", Inside::Red},
            HostileCase{"FailsWithAnError", "nosuchoperator\n", Inside::Red},
            HostileCase{"LeavesTheStacksUnbalanced", "1 2 3 mark 10 dict begin 5 dict begin save\n", Inside::Red},
            HostileCase{"CallsExitserver", "serverdict begin 0 exitserver\n", Inside::Red},
            HostileCase{"MakesAHugeString", "2000000000 string pop\n", Inside::Red},
            HostileCase{"RecursesDeeply", "/deeper { deeper 1 pop } def deeper\n", Inside::Red},
            HostileCase{"ClosesItsOwnEexecFilter",
                        "currentfile eexec\n" + Eexec("0 0 1 setrgbcolor 0 0 5 5 rectfill currentfile closefile\n") +
                            "\n% the rest of the file\n",
                        Inside::Red}),
        ::testing::Values("eps", "pdf")),
    [](const auto& info) { return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param); });

}  // namespace

namespace {

// Points the host's Ghostscript at a wrapper that notes each run in "runs"
// and then runs `program` ("gs", or a stand-in's commands).
class CountedGhostscript {
public:
    CountedGhostscript(const vdptest::TempFolder& folder, const std::string& commands = "exec gs \"$@\"\n")
        : runs_(folder / "runs") {
        const std::string script = folder / "counted-gs";
        doctest::WriteFile(script, "#!/bin/sh\necho \"$*\" >> " + Quote(runs_) + "\n" + commands);
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        ::setenv("VDPHOST_GS", script.c_str(), 1);
    }
    ~CountedGhostscript() { ::unsetenv("VDPHOST_GS"); }
    CountedGhostscript(const CountedGhostscript&) = delete;
    CountedGhostscript& operator=(const CountedGhostscript&) = delete;
    // Runs so far whose arguments hold `what`.
    size_t Runs(const std::string& what) const {
        size_t n = 0;
        std::istringstream lines(Exists(runs_) ? ReadText(runs_) : std::string());
        for (std::string line; std::getline(lines, line);) n += line.find(what) != std::string::npos;
        return n;
    }

private:
    std::string runs_;
};

// The host's Ghostscript time limit for one test.
class TimeLimit {
public:
    explicit TimeLimit(std::chrono::milliseconds limit) : previous_(host::exp::SetGhostscriptTimeLimit(limit)) {}
    ~TimeLimit() { host::exp::SetGhostscriptTimeLimit(previous_); }
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;

private:
    std::chrono::milliseconds previous_;
};

// Exports the document in `f`'s folder as EPS; the export's warnings.
std::vector<std::string> ExportBoxes(ExportFixture& f, const std::vector<std::string>& files, const std::string& out) {
    const host::UIDRef doc = f.OpenText("boxes.json", BoxedDocument(files));
    EXPECT_EQ(f.ExportEPS(doc, out, {0}, 0), host::kSuccess);
    return f.Host().LastExportWarnings();
}

TEST(PlacedEPSTest, EachDistinctFileIsDrawnByGhostscriptOncePerProcess) {
    ExportFixture f;
    CountedGhostscript gs(f.Folder());
    // Content no other test places, so that no earlier drawing is reused.
    const std::string content = RedSquareThen("% " + f.Folder().path() + "\n");
    doctest::WriteFile(f.Path("a.eps"), content);
    doctest::WriteFile(f.Path("copy of a.eps"), content);
    doctest::WriteFile(f.Path("b.eps"), RedSquareThen("% b " + f.Folder().path() + "\n"));
    for (int exportRun = 0; exportRun < 2; ++exportRun)
        EXPECT_TRUE(ExportBoxes(f, {"a.eps", "copy of a.eps", "b.eps", "a.eps"}, f.Path("four.eps")).empty());
    EXPECT_EQ(gs.Runs("eps2write"), 2u);
    const Image image = Render(f.Path("four.eps"), true);
    for (int row = 0; row < 4; ++row)
        EXPECT_TRUE(Near(image.At(272, 108 + 100 * row), kRed)) << row << ": " << Describe(image.At(272, 108 + 100 * row));
}

// A file that never ends is stopped at the limit, which the warning states,
// and is not run again at the next export.
TEST(PlacedEPSTest, AnEndlessFileIsAPlaceholderWithTheLimitAndIsNotRunAgain) {
    ExportFixture f;
    CountedGhostscript gs(f.Folder());
    const TimeLimit limit(std::chrono::milliseconds(1500));
    doctest::WriteFile(f.Path("endless.eps"), RedSquareThen("% " + f.Folder().path() + "\n{ } loop\n"));
    for (int exportRun = 0; exportRun < 2; ++exportRun) {
        const std::vector<std::string> warnings = ExportBoxes(f, {"endless.eps"}, f.Path("endless-out.eps"));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("endless.eps: could not be drawn"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("timed out after 1500 ms"), std::string::npos) << warnings[0];
    }
    EXPECT_EQ(gs.Runs("eps2write"), 1u);
    std::string messages;
    CheckPage(RenderPages(f.Path("endless-out.eps"), true, &messages), messages, Inside::Placeholder);
}

TEST(PlacedPDFTest, AConversionPastTheLimitIsAPlaceholderAndIsNotRunAgain) {
    ExportFixture f;
    CountedGhostscript gs(f.Folder(), "exec sleep 60\n");
    const TimeLimit limit(std::chrono::milliseconds(300));
    WriteLetterheadPDF(f.Path("slow.pdf"));
    for (int exportRun = 0; exportRun < 2; ++exportRun) {
        const std::vector<std::string> warnings = ExportBoxes(f, {"slow.pdf"}, f.Path("slow.eps"));
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("slow.pdf: page 1 could not be converted"), std::string::npos) << warnings[0];
        EXPECT_NE(warnings[0].find("timed out after 300 ms"), std::string::npos) << warnings[0];
    }
    EXPECT_EQ(gs.Runs("slow.pdf"), 1u);
}

// The green 60x60 JPEG, changed by `damage`.
struct JPEGCase {
    const char* name;
    std::string (*damage)(std::string bytes);
    bool placeholder;    // else drawn, green at the top of its frame
    const char* reason;  // of the warning, with a placeholder
};

void PrintTo(const JPEGCase& c, std::ostream* out) { *out << c.name; }

std::string Padded(std::string b) { return b + std::string(200, '\0') + "appended metadata, a second image, ..."; }
std::string CutInItsImageData(std::string b) {
    const size_t scan = b.find("\xFF\xDA");
    return b.substr(0, scan + (b.size() - scan) / 2);
}
std::string ScanNamesNoSuchComponent(std::string b) {
    const size_t scan = b.find("\xFF\xDA");
    b[scan + 5] = '\x09';  // the first component's id in the scan header
    return b;
}
// Zeros over the second half of the image data (no marker among them).
std::string DamagedImageData(std::string b) {
    const size_t scan = b.find("\xFF\xDA");
    for (size_t i = scan + (b.size() - scan) / 2; i + 4 < b.size(); i += 5) b[i] = '\0';
    return b;
}

class DamagedJPEGTest : public ::testing::TestWithParam<JPEGCase> {};

TEST_P(DamagedJPEGTest, IsDrawnWhereTheDecoderCanAndOtherwiseAPlaceholderWithAWarning) {
    ExportFixture f;
    WriteGreenJPEG(f.Path("whole.jpg"));
    doctest::WriteFile(f.Path("photo.jpg"), GetParam().damage(ReadText(f.Path("whole.jpg"))));
    const std::vector<std::string> warnings = ExportBoxes(f, {"photo.jpg"}, f.Path("photo.eps"));
    std::string messages;
    const std::vector<Image> pages = RenderPages(f.Path("photo.eps"), true, &messages);
    CheckPage(pages, messages, GetParam().placeholder ? Inside::Placeholder : Inside::Drawn);
    if (GetParam().placeholder) {
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find("photo.jpg: " + std::string(GetParam().reason)), std::string::npos) << warnings[0];
    } else {
        EXPECT_TRUE(warnings.empty()) << warnings[0];
        ASSERT_FALSE(pages.empty());
        EXPECT_TRUE(Near(pages[0].At(272, 76), {0, 255, 0}, 40)) << Describe(pages[0].At(272, 76));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedJPEGTest,
    ::testing::Values(JPEGCase{"FollowedByOtherBytes", Padded, false, ""},
                      JPEGCase{"CutInItsImageData", CutInItsImageData, false, ""},
                      JPEGCase{"WithDamagedImageData", DamagedImageData, false, ""},
                      JPEGCase{"ScanOfAComponentTheFrameLacks", ScanNamesNoSuchComponent, true, "damaged JPEG"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a place or relink asks of a file: the export's own checks, so a file
// is refused exactly when the export would draw the placeholder for what it
// holds; a file not there, or of a kind the host does not draw, is left to
// the export to say.
struct ProblemCase {
    const char* name;
    void (*make)(const std::string& path);
    const char* problem;  // the start of it; empty: none
};
void PrintTo(const ProblemCase& c, std::ostream* out) { *out << c.name; }

class PlacedFileProblemTest : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(PlacedFileProblemTest, IsTheExportsOwnVerdict) {
    ExportFixture f;
    const std::string path = f.Path("picture");
    if (GetParam().make != nullptr) GetParam().make(path);
    const std::string problem = host::exp::PlacedFileProblem(path, 1);
    if (*GetParam().problem == '\0')
        EXPECT_TRUE(problem.empty()) << problem;
    else
        EXPECT_EQ(problem.rfind(GetParam().problem, 0), 0u) << problem;
}

void Damaged(const std::string& path, std::string (*damage)(std::string)) {
    WriteGreenJPEG(path + ".whole.jpg");
    doctest::WriteFile(path, damage(ReadText(path + ".whole.jpg")));
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlacedFileProblemTest,
    ::testing::Values(
        ProblemCase{"AJPEG", [](const std::string& p) { WriteGreenJPEG(p); }, ""},
        ProblemCase{"AJPEGCutInItsImageData", [](const std::string& p) { Damaged(p, CutInItsImageData); }, ""},
        ProblemCase{"AJPEGTheDecoderRefuses", [](const std::string& p) { Damaged(p, ScanNamesNoSuchComponent); },
                    "damaged JPEG: "},
        ProblemCase{"APDF", [](const std::string& p) { WriteLetterheadPDF(p); }, ""},
        ProblemCase{"ADamagedPDF",
                    [](const std::string& p) { doctest::WriteFile(p, "%PDF-1.4\n1 0 obj << /Pages 2 0 R >>\nbroken\n"); },
                    "page 1 "},
        ProblemCase{"AnEPS", [](const std::string& p) { doctest::WriteFile(p, RedSquareThen("")); }, ""},
        ProblemCase{"NoFile", nullptr, ""},
        ProblemCase{"AFileOfAnotherKind", [](const std::string& p) { doctest::WriteFile(p, "GIF89a..."); }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A merge places or relinks the same picture for record after record: each
// version of a file is checked once, and the same image under another name
// is decoded once.
TEST(PlacedFileProblemTest, EachFileIsCheckedOnce) {
    ExportFixture f;
    CountedGhostscript gs(f.Folder());
    // A scan naming a component no other test names, so that no earlier
    // decoding is reused.
    Damaged(f.Path("a.jpg"), [](std::string b) {
        b[b.find("\xFF\xDA") + 5] = '\x0B';
        return b;
    });
    std::filesystem::copy_file(f.Path("a.jpg"), f.Path("copy of a.jpg"));
    for (int record = 0; record < 5; ++record)
        for (const char* name : {"a.jpg", "copy of a.jpg"})
            EXPECT_FALSE(host::exp::PlacedFileProblem(f.Path(name), 1).empty());
    EXPECT_EQ(gs.Runs("DCTDecode"), 1u);
    // The export then draws its placeholder without decoding it again.
    const std::vector<std::string> warnings = ExportBoxes(f, {"a.jpg"}, f.Path("a.eps"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("a.jpg: damaged JPEG: "), std::string::npos) << warnings[0];
    EXPECT_EQ(gs.Runs("DCTDecode"), 1u);
}

}  // namespace

namespace {

// A two-page PDF (cyan, magenta) changed by `damage`, placed at `page`.
struct PDFCase {
    const char* name;
    std::string (*damage)(std::string bytes);
    int page;
    const char* reason;
};

void PrintTo(const PDFCase& c, std::ostream* out) { *out << c.name; }

// The second page's object is no longer a page.
std::string SecondPageUnmarked(std::string b) {
    const size_t first = b.find("/Type/Page/");
    const size_t second = first == std::string::npos ? first : b.find("/Type/Page/", first + 1);
    if (second != std::string::npos) b.replace(second, 10, "/Tyqe/Pagz");
    return b;
}
std::string CutToItsHeader(std::string b) { return b.substr(0, 16); }

class DamagedPDFTest : public ::testing::TestWithParam<PDFCase> {};

TEST_P(DamagedPDFTest, IsAPlaceholderWithAWarningNotABlank) {
    ExportFixture f;
    WriteLetterheadPDF(f.Path("whole.pdf"));
    doctest::WriteFile(f.Path("letterhead.pdf"), GetParam().damage(ReadText(f.Path("whole.pdf"))));
    const host::UIDRef doc = f.OpenText(
        "boxes.json", doctest::SimpleDocument(R"([{"id": 50, "class": "frame", "bounds": [200, 72, 344, 144],
        "stroke": "None", "content": {"id": 51, "class": "placed", "bounds": [200, 72, 344, 144], "index": )" +
                                              std::to_string(GetParam().page) +
                                              R"(, "link": {"id": 52, "file": "letterhead.pdf"}}}])"));
    ASSERT_EQ(f.ExportEPS(doc, f.Path("out.eps"), {0}, 0), host::kSuccess);
    ASSERT_EQ(f.Host().LastExportWarnings().size(), 1u);
    const std::string& warning = f.Host().LastExportWarnings()[0];
    EXPECT_NE(warning.find("letterhead.pdf: " + std::string(GetParam().reason)), std::string::npos) << warning;
    const Image image = Render(f.Path("out.eps"), true);
    ASSERT_FALSE(image.Empty());
    EXPECT_TRUE(Near(image.At(230, 80), kGrey)) << Describe(image.At(230, 80));
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedPDFTest,
    ::testing::Values(PDFCase{"PageTheTreeDoesNotLeadTo", SecondPageUnmarked, 2, "page 2 cannot be found"},
                      PDFCase{"OnlyItsHeader", CutToItsHeader, 1, "page 1 "}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
