// `vdphost export`: the host program draws a document the way the export
// commands do, and says clearly what went wrong.
#include <gtest/gtest.h>

#include "export_test_support.h"

namespace {

using namespace exporttest;

// Builds the command name from VDP_BUILD_DIR/bin, passed through Quote like every path put into a
// shell command here.
std::string Vdphost() { return Quote(std::string(VDP_BUILD_DIR) + "/bin/vdphost"); }

struct CliCase {
    const char* name;
    const char* args;  // after "vdphost export"; {dir} is the test's folder
    // The status the program must exit with: 0 when it writes the file, 2 for a mistake in the
    // arguments, 1 when the document or page cannot be used, as the cases below expect.
    int exitCode;
    // Text that must appear somewhere in what the program prints; it is matched as a substring,
    // not as the whole output.
    const char* output;
};

// Lets GoogleTest show a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const CliCase& c, std::ostream* out) { *out << c.name; }

class ExportCliTest : public ::testing::TestWithParam<CliCase> {};

TEST_P(ExportCliTest, ExitsWithACodeAndAMessage) {
    // Every case gets the same fresh folder: a red-square EPS, a green JPEG under photos/, a copy
    // of the example postcard, and broken.json.
    vdptest::TempFolder folder;
    WriteRedSquareEPS(folder / "logo.eps");
    WriteGreenJPEG(folder / "photos/customer.jpg");
    doctest::WriteFile(folder / "postcard.json", doctest::ReadFile(doctest::ExamplePath("postcard.json")));
    // broken.json stops before its closing brace, so it cannot be parsed; the UnreadableDocument
    // case expects exit 1 and "cannot open" for it.
    doctest::WriteFile(folder / "broken.json", "{\"format\": \"vdphost document\"");
    std::string args = GetParam().args;
    // Replaces each {dir} with the folder's path; 5 is the length of "{dir}", and after each
    // replacement the search starts again from the front.
    for (size_t at; (at = args.find("{dir}")) != std::string::npos;) args.replace(at, 5, folder.path());
    std::string output;
    // When the status is wrong, the program's output is printed with the failure.
    EXPECT_EQ(RunCommand(Vdphost() + " export " + args, &output), GetParam().exitCode) << output;
    EXPECT_NE(output.find(GetParam().output), std::string::npos) << output;
}

// Each test is named after its case. The five argument mistakes expect 2, while a document that
// cannot be parsed and a page past the document's end expect 1. --page 1 is taken and --page 0
// refused, so pages count from 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExportCliTest,
    ::testing::Values(
        CliCase{"EPSWithBleed", "{dir}/postcard.json {dir}/out.eps --bleed 9", 0, "wrote "},
        CliCase{"PDF", "{dir}/postcard.json {dir}/out.pdf --page 1", 0, "wrote"},
        CliCase{"NoOutput", "{dir}/postcard.json", 2, "needs a document and an output file"},
        CliCase{"WrongExtension", "{dir}/postcard.json {dir}/out.png", 2, "must end in .eps or .pdf"},
        CliCase{"BadPage", "{dir}/postcard.json {dir}/out.eps --page 0", 2, "--page takes"},
        CliCase{"BadBleed", "{dir}/postcard.json {dir}/out.eps --bleed x", 2, "--bleed takes"},
        CliCase{"UnknownOption", "{dir}/postcard.json {dir}/out.eps --colour red", 2, "unknown option --colour"},
        CliCase{"UnreadableDocument", "{dir}/broken.json {dir}/out.eps", 1, "cannot open"},
        CliCase{"PageBeyondTheDocument", "{dir}/postcard.json {dir}/out.eps --page 3", 1, "page 3 is not in"}),
    [](const auto& info) { return std::string(info.param.name); });

// The written file is rendered, not just checked for a zero status: with --bleed 9 the
// 432-point-wide postcard becomes 432 + 2 × 9 = 450 points wide.
TEST(ExportCliFileTest, TheEPSItWritesRenders) {
    vdptest::TempFolder folder;
    WriteRedSquareEPS(folder / "logo.eps");
    WriteGreenJPEG(folder / "photos/customer.jpg");
    doctest::WriteFile(folder / "postcard.json", doctest::ReadFile(doctest::ExamplePath("postcard.json")));
    ASSERT_EQ(RunCommand(Vdphost() + " export " + Quote(folder / "postcard.json") + " " + Quote(folder / "pc.eps") +
                         " --bleed 9"),
              0);
    const Image image = Render(folder / "pc.eps", true);
    EXPECT_EQ(image.width, 450);
    // The logo frame runs from 18,18 to 126,72; its centre 72,45, moved 9 each way by the bleed,
    // is the probed 81,54, which must be red.
    EXPECT_TRUE(Near(image.At(81, 54), {255, 0, 0}));
}

}  // namespace

namespace {

using namespace exporttest;

// A black box at 20,20-60,60, a frame at 72,72-216,144 placing `file`, and a
// black box at 300,72-372,144 drawn after it.
std::string BoxesAroundAFile(const std::string& file) {
    // The file name is pasted into the JSON as it is, so it must hold no quote or backslash. The
    // placed item shares its frame's bounds and has index 1.
    return doctest::SimpleDocument(R"([{"id": 39, "class": "frame", "bounds": [20, 20, 60, 60], "fill": "Black",
        "stroke": "None"},
        {"id": 40, "class": "frame", "bounds": [72, 72, 216, 144], "stroke": "None",
        "content": {"id": 41, "class": "placed", "bounds": [72, 72, 216, 144], "index": 1,
        "link": {"id": 42, "file": ")" + file + R"("}}},
        {"id": 43, "class": "frame", "bounds": [300, 72, 372, 144], "fill": "Black", "stroke": "None"}])");
}

// An EPS that fills its box blue, then turns on the host: `hostile` is
// PostScript it runs after drawing.
std::string HostileEPS(const std::string& hostile) {
    // The bounding box is 0 0 10 10 and the blue fill covers all of it. The hostile text goes on a
    // line of its own after the drawing.
    return "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EndComments\n"
           "0 0 1 setrgbcolor 0 0 10 10 rectfill\n" +
           hostile + "\n";
}

// The green photo with `damage` done at the first segment starting with `marker`.
std::string DamagedGreenJPEG(const std::string& folder, const std::string& marker,
                             void (*damage)(std::string& bytes, size_t segment)) {
    // Writes green.jpg into the folder and returns its bytes with the damage done; the undamaged
    // green.jpg stays in the folder.
    WriteGreenJPEG(folder + "/green.jpg");
    std::string bytes = ReadText(folder + "/green.jpg");
    const size_t at = bytes.find(marker);
    // A missing marker is recorded as a failure, but the bytes still come back, undamaged, so the
    // caller has something to write.
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) damage(bytes, at);
    return bytes;
}

struct HostileFileCase {
    const char* name;
    const char* file;
    // Builds the placed file's bytes; it gets the folder's path so a JPEG case can write its
    // source photo there.
    std::string (*make)(const std::string& folder);
    Rgb inside;           // the placed frame's colour in the output
    const char* warning;  // what vdphost export warns (empty: nothing)
};
void PrintTo(const HostileFileCase& c, std::ostream* os) { *os << c.name; }

class HostilePlacedFileTest : public ::testing::TestWithParam<HostileFileCase> {};

// Neither output fails, both render without an error, and the boxes before
// and after the file are both there.
TEST_P(HostilePlacedFileTest, TheExportRendersWithBothBoxes) {
    const HostileFileCase& c = GetParam();
    vdptest::TempFolder folder;
    // The placed file is written under the case's name, and the document refers to it by that same
    // relative name.
    doctest::WriteFile(folder / c.file, c.make(folder.path()));
    doctest::WriteFile(folder / "page.json", BoxesAroundAFile(c.file));
    // The same document goes through both exports; SCOPED_TRACE labels every failure with the
    // output it belongs to.
    for (const char* out : {"page.eps", "page.pdf"}) {
        SCOPED_TRACE(out);
        const bool eps = std::string(out).ends_with(".eps");
        std::string output;
        // 2>&1 joins the error stream to the captured output, where the warnings are looked for.
        ASSERT_EQ(RunCommand(Vdphost() + " export " + Quote(folder / "page.json") + " " + Quote(folder / out) + " 2>&1",
                             &output),
                  0)
            << output;
        // An empty warning means no "warning:" may appear at all. Otherwise the exact text
        // "warning: <path>: <reason>" must be present, where the path is the folder joined with
        // the file name.
        if (*c.warning == '\0')
            EXPECT_EQ(output.find("warning:"), std::string::npos) << output;
        else
            EXPECT_NE(output.find(std::string("warning: ") + (folder / c.file) + ": " + c.warning), std::string::npos)
                << output;
        std::string messages;
        // Ghostscript renders the output to the nullpage device, which makes no image; -dEPSCrop
        // is passed only for the EPS. It must exit 0 and print nothing, so any error text it
        // writes fails the case.
        EXPECT_EQ(RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage " +
                                 std::string(eps ? "-dEPSCrop " : "") + Quote(folder / out) + " 2>&1",
                             &messages),
                  0)
            << messages;
        EXPECT_EQ(messages, "");
        const Image image = Render(folder / out, eps);
        ASSERT_FALSE(image.Empty());
        // The probes: 40,40 lies inside the first box (20-60), 100,90 inside the placed frame
        // (72-216 by 72-144), and 336,108 at the centre of the last box (300-372 by 72-144).
        EXPECT_TRUE(Near(image.At(40, 40), {0, 0, 0}, 40)) << "the box before: " << Describe(image.At(40, 40));
        EXPECT_TRUE(Near(image.At(100, 90), c.inside, 30)) << "the file: " << Describe(image.At(100, 90));
        EXPECT_TRUE(Near(image.At(336, 108), {0, 0, 0}, 40)) << "the box after: " << Describe(image.At(336, 108));
    }
}

constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kPlaceholderGrey{217, 217, 217};

// Each EPS case first draws blue and then does its trouble: it redefines operators, leaves
// operands and dictionaries behind, or ends in an undefined name. All of them expect blue and no
// warning. The two JPEG cases expect the grey placeholder and a warning.
INSTANTIATE_TEST_SUITE_P(
    Files, HostilePlacedFileTest,
    ::testing::Values(
        HostileFileCase{"EPSRedefiningPop", "pop.eps",
                        [](const std::string&) { return HostileEPS("/pop {} def 1 2 3"); }, kBlue, ""},
        HostileFileCase{"EPSRedefiningEnd", "end.eps",
                        [](const std::string&) { return HostileEPS("/end {} def 5 dict begin 5 dict begin"); }, kBlue,
                        ""},
        HostileFileCase{"EPSRedefiningPopAndEndThenFailing", "fails.eps",
                        [](const std::string&) { return HostileEPS("/pop {} def /end {} def 9 dict begin nosuchop"); },
                        kBlue, ""},
        HostileFileCase{"EPSRedefiningTheCleanUpsOperators", "operators.eps",
                        [](const std::string&) {
                            return HostileEPS("userdict begin /restore {} def /exec {} def /flushfile {} def "
                                              "/repeat {} def /countdictstack {0} def /count {0} def 1 2");
                        },
                        kBlue, ""},
        HostileFileCase{"EPSWritingTheHostsEntries", "entries.eps",
                        [](const std::string&) {
                            // Defines in userdict names beginning VdpEPS and VdpPage, giving them
                            // numbers and a string, and then closes its own begin with end.
                            return HostileEPS("userdict begin /VdpEPSState 0 def /VdpEPSDicts 99 def /VdpEPSOps 99 def "
                                              "/VdpEPSFile (x) def /VdpPageState 0 def /VdpPageMatrix 0 def end");
                        },
                        kBlue, ""},
        HostileFileCase{"JPEGWithADamagedHuffmanTable", "damaged.jpg",
                        [](const std::string& folder) {
                            // Two of the first table's codes of length 3 made codes of length 1 (the
                            // segment's bytes 5 to 20 count the codes of lengths 1 to 16): more codes
                            // of length 1 than a prefix code can hold.
                            return DamagedGreenJPEG(folder, "\xFF\xC4", [](std::string& b, size_t dht) {
                                // The table must hold at least two codes of length 3 for the move;
                                // the byte is read as a char.
                                EXPECT_GE(b[dht + 7], 2);
                                b[dht + 5] = static_cast<char>(b[dht + 5] + 2);
                                b[dht + 7] = static_cast<char>(b[dht + 7] - 2);
                            });
                        },
                        kPlaceholderGrey, "damaged JPEG Huffman table"},
        // Sound tables, but a scan whose first component names tables that
        // are not there: only the decoder finds out, and the page goes on
        // with the placeholder, which is said.
        HostileFileCase{"JPEGScanNamingMissingTables", "scan.jpg",
                        [](const std::string& folder) {
                            // Only the byte six past the scan marker is overwritten; nothing else
                            // in the file changes.
                            return DamagedGreenJPEG(folder, "\xFF\xDA",
                                                    [](std::string& b, size_t sos) { b[sos + 6] = '\x33'; });
                        },
                        kPlaceholderGrey, "damaged JPEG: Huffman table"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
