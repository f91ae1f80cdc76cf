// Placed files and page choices that must not break an export: bad files
// draw a placeholder with a warning, bad page sets fail with a message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <filesystem>
#include <unistd.h>
#include <sys/stat.h>

#include "../../host/src/documents/document_database.h"
#include "../../host/src/documents/model_records.h"
#include "export_test_support.h"
#include "host/cmd_utils.h"
#include "host/command_data.h"
#include "host/export_commands.h"
#include "host/host_runtime.h"

namespace {

using namespace exporttest;

// A page with a frame at 72,72-216,144 holding `file` (page `index`), and a
// black frame at 300,72-372,144 drawn after it.
std::string FrameDocument(const std::string& file, int index = 1) {
    // The file name and index are pasted in as they are, so the name must hold no quote or
    // backslash. The frame and its placed content share the bounds 72,72-216,144. The black frame
    // after them shows whether the page goes on drawing.
    return doctest::SimpleDocument(R"([{"id": 40, "class": "frame", "bounds": [72, 72, 216, 144], "stroke": "None",
        "content": {"id": 41, "class": "placed", "bounds": [72, 72, 216, 144], "index": )" +
                                   std::to_string(index) + R"(, "link": {"id": 42, "file": ")" + file + R"("}}},
        {"id": 43, "class": "frame", "bounds": [300, 72, 372, 144], "fill": "Black", "stroke": "None"}])");
}

// Reads a file's bytes through ReadText.
std::string Bytes(const std::string& path) { return ReadText(path); }

struct BadFileCase {
    const char* name;
    const char* file;
    // The index FrameDocument gives the placed item; only the PDF case sets it past the file's
    // pages.
    int index;
    // Writes the file into the folder (nothing for a missing one).
    void (*make)(const ExportFixture& f, const std::string& path);
    // Text the single warning must hold, besides the file's name.
    const char* reason;
};

void PrintTo(const BadFileCase& c, std::ostream* out) { *out << c.name; }

void Nothing(const ExportFixture&, const std::string&) {}
// Writes a whole green JPEG beside the target and keeps only its first 300 bytes.
void TruncatedJPEG(const ExportFixture& f, const std::string& path) {
    WriteGreenJPEG(f.Path("whole.jpg"));
    doctest::WriteFile(path, Bytes(f.Path("whole.jpg")).substr(0, 300));
}
void PNGFile(const ExportFixture&, const std::string& path) {
    // Ghostscript renders an empty 8 by 8 page as a PNG; its exit status is not looked at.
    RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -g8x8 -sOutputFile=" + Quote(path) + " -c showpage");
}
void EPSWithoutBox(const ExportFixture&, const std::string& path) {
    // A header and a drawing, but no %%BoundingBox line.
    doctest::WriteFile(path, "%!PS-Adobe-3.0 EPSF-3.0\n%%EndComments\n0 0 10 10 rectfill\n");
}
void BadJPEGHeader(const ExportFixture&, const std::string& path) {
    // The length is passed because the bytes hold a zero, which would end a C string early.
    doctest::WriteFile(path, std::string("\xFF\xD8\xFF\xC0\x00\x03\x08\x12\x34\x56\xFF\xD9", 12));
}
void SevenBytePhoto(const ExportFixture&, const std::string& path) {
    doctest::WriteFile(path, std::string("\xFF\xD8\xFF\xE0\x03\xFF\xD9", 7));
}
// A lossless (SOF3) JPEG: the green photo with its frame marker changed.
void LosslessJPEG(const ExportFixture& f, const std::string& path) {
    WriteGreenJPEG(f.Path("baseline.jpg"));
    std::string bytes = Bytes(f.Path("baseline.jpg"));
    // The first FF C0 pair is taken as the frame marker; only its second byte changes.
    const size_t frame = bytes.find("\xFF\xC0");
    // An ASSERT in a void helper returns from the helper only, so the file is simply not written
    // and the test goes on.
    ASSERT_NE(frame, std::string::npos);
    bytes[frame + 1] = '\xC3';
    doctest::WriteFile(path, bytes);
}
// The letterhead PDF; the case asks for index 5 of it.
void TwoPagePDF(const ExportFixture&, const std::string& path) { WriteLetterheadPDF(path); }
void TextFile(const ExportFixture&, const std::string& path) { doctest::WriteFile(path, "just some words\n"); }
void TruncatedPreviewEPS(const ExportFixture&, const std::string& path) {
    // Twelve bytes, with the length passed because they hold zeros: a binary header that stops
    // short.
    doctest::WriteFile(path, std::string("\xC5\xD0\xD3\xC6\x20\x00\x00\x00\xFF\xFF\x00\x00", 12));
}

class BadPlacedFileTest : public ::testing::TestWithParam<BadFileCase> {};

TEST_P(BadPlacedFileTest, DrawsAPlaceholderAndWarnsAndTheExportSucceeds) {
    ExportFixture f;
    const BadFileCase& c = GetParam();
    // Each case writes its file first and then opens a document that places it.
    c.make(f, f.Path(c.file));
    const host::UIDRef doc = f.OpenText("bad.json", FrameDocument(c.file, c.index));
    const std::string out = f.Path("bad.eps");
    f.Host().ClearAlerts();
    // A bad placed file does not fail the export. It succeeds with exactly one warning, which
    // names the file and the reason, and the last alert is a warning.
    ASSERT_EQ(f.ExportEPS(doc, out, {0}, 0), host::kSuccess);
    ASSERT_EQ(f.Host().LastExportWarnings().size(), 1u);
    const std::string& warning = f.Host().LastExportWarnings()[0];
    EXPECT_NE(warning.find(c.file), std::string::npos) << warning;
    EXPECT_NE(warning.find(c.reason), std::string::npos) << warning;
    ASSERT_FALSE(f.Host().Alerts().empty());
    EXPECT_EQ(f.Host().Alerts().back().kind, host::CAlert::Kind::Warning);
    const Image image = Render(out, true);
    ASSERT_FALSE(image.Empty());
    // 100,90 lies inside the frame, which must show the placeholder grey; 336,108 is the centre of
    // the black frame after it.
    EXPECT_TRUE(Near(image.At(100, 90), {217, 217, 217})) << Describe(image.At(100, 90));
    EXPECT_TRUE(Near(image.At(336, 108), {0, 0, 0}, 40)) << "what follows still draws";
}

// SevenBytePhoto and UnreadableJPEGHeader both expect "unreadable JPEG header". PlainText has an
// .eps name but is refused as "unsupported file type", like the PNG.
INSTANTIATE_TEST_SUITE_P(
    Files, BadPlacedFileTest,
    ::testing::Values(BadFileCase{"Missing", "gone.eps", 1, Nothing, "missing"},
                      BadFileCase{"TruncatedJPEG", "cut.jpg", 1, TruncatedJPEG, "truncated JPEG"},
                      BadFileCase{"OtherType", "picture.png", 1, PNGFile, "unsupported file type"},
                      BadFileCase{"PlainText", "notes.eps", 1, TextFile, "unsupported file type"},
                      BadFileCase{"EPSWithoutBoundingBox", "nobox.eps", 1, EPSWithoutBox, "no bounding box"},
                      BadFileCase{"EPSPreviewHeaderCutShort", "preview.eps", 1, TruncatedPreviewEPS, "truncated"},
                      BadFileCase{"UnreadableJPEGHeader", "header.jpg", 1, BadJPEGHeader, "unreadable JPEG header"},
                      BadFileCase{"SevenBytePhoto", "customer01.jpg", 1, SevenBytePhoto, "unreadable JPEG header"},
                      BadFileCase{"LosslessJPEG", "lossless.jpg", 1, LosslessJPEG, "unsupported JPEG coding"},
                      BadFileCase{"PDFPageBeyondTheCount", "two.pdf", 5, TwoPagePDF, "beyond"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExportFaultsTest, AnEPSThatLeavesStackEntriesOrHoldsShowpageAndEOFLinesBreaksNothingAfterIt) {
    ExportFixture f;
    // After its drawing, the EPS leaves four operands and two open dictionaries and calls
    // showpage. It then holds an %%EOF line, a second header line, a %%Trailer and a definition
    // with no final line end.
    doctest::WriteFile(f.Path("messy.eps"),
                       "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n%%EndComments\n"
                       "1 0 0 setrgbcolor 0 0 100 100 rectfill\n"
                       "1 2 3 (left on the stack) 10 dict begin 5 dict begin\n"
                       "showpage\n%%EOF\n%!PS-Adobe-3.0\n%%Trailer\n/stray 1 def");  // no final line end
    const host::UIDRef doc = f.OpenText("messy.json", FrameDocument("messy.eps"));
    const std::string out = f.Path("messy.eps.out.eps");
    ASSERT_EQ(f.ExportEPS(doc, out, {0}, 0), host::kSuccess);
    // None of this may give a warning.
    EXPECT_TRUE(f.Host().LastExportWarnings().empty());
    std::string verdict;
    RunCommand("python3 " + Quote(std::string(VDP_SOURCE_DIR) + "/tests/host/dsc_check.py") + " " + Quote(out),
               &verdict);
    EXPECT_EQ(verdict, "ok\n");
    std::string messages;
    EXPECT_EQ(RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage -dEPSCrop " + Quote(out), &messages), 0)
        << messages;
    EXPECT_EQ(messages, "");
    const Image image = Render(out, true);
    // 144,108 is the frame's centre (72-216 by 72-144), which must be red from the EPS's fill.
    EXPECT_TRUE(Near(image.At(144, 108), {255, 0, 0})) << Describe(image.At(144, 108));
    EXPECT_TRUE(Near(image.At(336, 108), {0, 0, 0}, 40)) << Describe(image.At(336, 108));
}

// Placed files whose content would reach past their own drawing: each is
// placed, draws its frame and leaves what follows it on the page intact.
struct ContainedFileCase {
    const char* name;
    const char* file;
    void (*make)(const ExportFixture& f, const std::string& path);
    // The colour the frame's middle must show.
    Rgb colour;  // inside the frame
};

void PrintTo(const ContainedFileCase& c, std::ostream* out) { *out << c.name; }

// An EPS that fills its 10 by 10 box blue; the cases below append their trouble after it.
const char* const kBlueSquare = "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EndComments\n"
                                "0 0 1 setrgbcolor 0 0 10 10 rectfill\n";

void JPEGWithPostScriptAfterIt(const ExportFixture& f, const std::string& path) {
    WriteGreenJPEG(f.Path("green.jpg"));
    // A line of PostScript, erasepage, after the JPEG's last byte.
    doctest::WriteFile(path, Bytes(f.Path("green.jpg")) + "\nerasepage\n");
}
void TwoJPEGsJoined(const ExportFixture& f, const std::string& path) {
    WriteGreenJPEG(f.Path("green.jpg"));
    // The same JPEG twice, end to end, in one file.
    doctest::WriteFile(path, Bytes(f.Path("green.jpg")) + Bytes(f.Path("green.jpg")));
}
void EPSWithUndefinedName(const ExportFixture&, const std::string& path) {
    doctest::WriteFile(path, std::string(kBlueSquare) + "nosuchop\n");
}
void EPSWithUnclosedString(const ExportFixture&, const std::string& path) {
    doctest::WriteFile(path, std::string(kBlueSquare) + "(unclosed\n");
}
void EPSThatErasesThePage(const ExportFixture&, const std::string& path) {
    // Appends stop after the blue drawing.
    doctest::WriteFile(path, std::string(kBlueSquare) + "stop\n");
}
// Binary data the EPS reads itself, holding a line that looks like a header.
void EPSWithBinaryData(const ExportFixture&, const std::string& path) {
    // The data section announces 33 bytes: "currentfile s readstring" and its line end (25), "X"
    // and its line end (2), and "%!ABC" and its line end (6). After the line end that follows
    // readstring, readstring fills the 8-byte s with the next eight bytes, "X\n%!ABC\n". The fill
    // is blue only when those bytes reach the EPS unchanged, and red otherwise.
    doctest::WriteFile(path, "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 10 10\n%%EndComments\n"
                             "/s 8 string def\n%%BeginData: 33 Binary Bytes\ncurrentfile s readstring\nX\n%!ABC\n"
                             "%%EndData\npop (X\\n%!ABC\\n) eq {0 0 1} {1 0 0} ifelse setrgbcolor 0 0 10 10 rectfill\n");
}
// Classic Mac line ends, with lines that end a document.
void EPSWithCRLineEnds(const ExportFixture&, const std::string& path) {
    // Every line ends in a CR alone, and %%Trailer, %%EOF and a new header line follow the
    // drawing.
    doctest::WriteFile(path, "%!PS-Adobe-3.0 EPSF-3.0\r%%BoundingBox: 0 0 10 10\r%%EndComments\r"
                             "0 0 1 setrgbcolor 0 0 10 10 rectfill\r%%Trailer\r%%EOF\r%!PS-Adobe-3.0\r");
}

class ContainedFileTest : public ::testing::TestWithParam<ContainedFileCase> {};

TEST_P(ContainedFileTest, IsPlacedAndBreaksNothingAfterIt) {
    ExportFixture f;
    const ContainedFileCase& c = GetParam();
    c.make(f, f.Path(c.file));
    const host::UIDRef doc = f.OpenText("contained.json", FrameDocument(c.file));
    const std::string out = f.Path("contained.eps");
    ASSERT_EQ(f.ExportEPS(doc, out, {0}, 0), host::kSuccess);
    // Any warning at all fails the case.
    for (const std::string& w : f.Host().LastExportWarnings()) ADD_FAILURE() << w;
    const Image image = Render(out, true);
    ASSERT_FALSE(image.Empty());
    EXPECT_TRUE(Near(image.At(100, 90), c.colour, 30)) << Describe(image.At(100, 90));
    EXPECT_TRUE(Near(image.At(336, 108), {0, 0, 0}, 40)) << Describe(image.At(336, 108));
    // A reader that takes CR, LF and CR LF as line ends and skips announced
    // data sections sees one document.
    const std::string text = ReadText(out);
    int eofLines = 0, headerLines = 0;
    for (size_t start = 0; start < text.size();) {
        // A CR LF pair gives an empty line between the two characters, which matches neither
        // prefix.
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        if (line.starts_with("%%EOF")) ++eofLines;
        if (line.starts_with("%!")) ++headerLines;
        // After the last line, start goes past text.size() and the loop stops.
        start = end + 1;
        // "%%BeginData:" is 12 characters long. stoul skips the space, reads the count and stops
        // at the first non-digit, so "%%BeginData: 33 Binary Bytes" skips 33 bytes after that
        // line's end.
        if (line.starts_with("%%BeginData:")) start += std::stoul(line.substr(12));
    }
    // The placed file's own %%EOF and header lines must not count as lines of their own, so only
    // one of each may be found.
    EXPECT_EQ(eofLines, 1);
    EXPECT_EQ(headerLines, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ContainedFileTest,
    ::testing::Values(ContainedFileCase{"JPEGWithPostScriptAfterIt", "trail.jpg", JPEGWithPostScriptAfterIt, {0, 255, 0}},
                      ContainedFileCase{"TwoJPEGsJoined", "two.jpg", TwoJPEGsJoined, {0, 255, 0}},
                      ContainedFileCase{"EPSWithAnUndefinedName", "undef.eps", EPSWithUndefinedName, {0, 0, 255}},
                      ContainedFileCase{"EPSWithAnUnclosedString", "unclosed.eps", EPSWithUnclosedString, {0, 0, 255}},
                      ContainedFileCase{"EPSThatStops", "stop.eps", EPSThatErasesThePage, {0, 0, 255}},
                      ContainedFileCase{"EPSWithBinaryData", "binary.eps", EPSWithBinaryData, {0, 0, 255}},
                      ContainedFileCase{"EPSWithCRLineEnds", "mac.eps", EPSWithCRLineEnds, {0, 0, 255}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PageSetCase {
    const char* name;
    // UIDs given as raw numbers; the list is built in the letter's database.
    std::vector<uint32_t> uids;  // the command's item list
    const char* message;
};

void PrintTo(const PageSetCase& c, std::ostream* out) { *out << c.name; }

class BadPageSetTest : public ::testing::TestWithParam<PageSetCase> {};

TEST_P(BadPageSetTest, FailsWithAMessageAndWritesNothing) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenLetter();
    // Builds the PDF export command by hand: the output file goes in through ISysFileData, the
    // pages as the item list, and the document through IUIDData.
    host::InterfacePtr<host::ICommand> cmd(host::CmdUtils::CreateCommand(host::kPDFExportCmdBoss));
    host::InterfacePtr<host::ISysFileData> file(cmd.get(), host::IID_ISYSFILEDATA);
    const std::string out = f.Path("pages.pdf");
    file->Set(host::IDFile(out));
    host::UIDList list(doc.GetDataBase());
    for (uint32_t uid : GetParam().uids) list.Append(host::UID{uid});
    cmd->SetItemList(list);
    host::InterfacePtr<host::IUIDData> document(cmd.get(), host::IID_IUIDDATA);
    document->Set(doc);
    f.Host().ClearAlerts();
    // The command must fail, create no file, and leave an alert naming the refused UID, or saying
    // "no pages" for an empty list.
    EXPECT_NE(host::CmdUtils::ExecuteCommand(cmd.get()), host::kSuccess);
    EXPECT_FALSE(Exists(out));
    ASSERT_FALSE(f.Host().Alerts().empty());
    EXPECT_NE(f.Host().Alerts().back().text.find(GetParam().message), std::string::npos)
        << f.Host().Alerts().back().text;
}

INSTANTIATE_TEST_SUITE_P(PageSets, BadPageSetTest,
                         ::testing::Values(PageSetCase{"Empty", {}, "no pages"},
                                           PageSetCase{"AFrameNotAPage", {41, 50}, "50 is no page"},
                                           PageSetCase{"AnUnknownUID", {41, 9999}, "9999 is no page"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BleedCase {
    const char* name;
    double bleed;
};

void PrintTo(const BleedCase& c, std::ostream* out) { *out << c.name; }

class AreaGoneTest : public ::testing::TestWithParam<BleedCase> {};

TEST_P(AreaGoneTest, BleedsThatEatThePageFailTheExportWithAMessage) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenPostcard();  // 432 by 288
    f.Host().ClearAlerts();
    // A bleed is added on each side. -144 takes 288 off the height, leaving none. -300 turns both
    // sides inside out (432 - 600 and 288 - 600). NaN gives no size at all. Each must fail before
    // the file is written, with an alert about the output area.
    EXPECT_NE(f.ExportEPS(doc, f.Path("gone.eps"), {0}, GetParam().bleed), host::kSuccess);
    EXPECT_FALSE(Exists(f.Path("gone.eps")));
    ASSERT_FALSE(f.Host().Alerts().empty());
    EXPECT_NE(f.Host().Alerts().back().text.find("output area"), std::string::npos) << f.Host().Alerts().back().text;
}

INSTANTIATE_TEST_SUITE_P(Bleeds, AreaGoneTest,
                         ::testing::Values(BleedCase{"NoHeightLeft", -144}, BleedCase{"InsideOut", -300},
                                           BleedCase{"NotANumber", std::nan("")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportFaultsTest, AMasterPageMayBeOutput) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenLetter();
    host::InterfacePtr<host::ICommand> cmd(host::CmdUtils::CreateCommand(host::kPDFExportCmdBoss));
    host::InterfacePtr<host::ISysFileData> file(cmd.get(), host::IID_ISYSFILEDATA);
    file->Set(host::IDFile(f.Path("master.pdf")));
    // The item list holds only UID 21; unlike BadPageSetTest, no document is set through IUIDData
    // here.
    cmd->SetItemList(host::UIDList(host::UIDRef(doc.GetDataBase(), host::UID{21})));
    EXPECT_EQ(host::CmdUtils::ExecuteCommand(cmd.get()), host::kSuccess);
    EXPECT_TRUE(Exists(f.Path("master.pdf")));
}

TEST(ExportFaultsTest, AMasterEntryThatIsNoPageLendsNoItemsAndThePageStillPrints) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenLetter();
    // AsDocument gives the document database, and Edit changes the spread record for UID 20 in
    // place.
    host::doc::DocumentDatabase* db = host::doc::AsDocument(doc.GetDataBase());
    ASSERT_NE(db, nullptr);
    // The master spread's first entry made to name one of its frames.
    db->Edit<host::doc::SpreadRecord>(host::UID{20})->pages[0] = host::UID{30};
    ASSERT_EQ(f.ExportEPS(doc, f.Path("nomaster.eps"), {0}, 0), host::kSuccess);
    // The export must succeed and give a page that renders.
    EXPECT_FALSE(Render(f.Path("nomaster.eps"), true).Empty());
}

TEST(ExportFaultsTest, APageRangeOutsideTheDocumentFailsTheEPSExport) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenPostcard();
    f.Host().ClearAlerts();
    // Index 6 is the seventh page; the alert counts pages from 1, hence "page 7".
    EXPECT_NE(f.ExportEPS(doc, f.Path("p7.eps"), {6}, 0), host::kSuccess);
    EXPECT_FALSE(Exists(f.Path("p7.eps")));
    ASSERT_FALSE(f.Host().Alerts().empty());
    EXPECT_NE(f.Host().Alerts().back().text.find("page 7"), std::string::npos);
}

TEST(ExportFaultsTest, RollingBackASequenceLeavesTheExportedFile) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenPostcard();
    const std::string before = f.Host().DocumentText(doc);
    // The export runs inside an abortable sequence, which is then rolled back and ended, in that
    // order.
    host::ICommandSequence* sequence = host::CmdUtils::BeginAbortableCmdSeq();
    ASSERT_EQ(f.ExportEPS(doc, f.Path("kept.eps"), {0}, 0), host::kSuccess);
    host::CmdUtils::RollBackCommandSequence(sequence);
    host::CmdUtils::EndCommandSequence(sequence);
    // The roll-back leaves the written file on disk, and the document's text is as it was before.
    EXPECT_TRUE(Exists(f.Path("kept.eps")));
    EXPECT_EQ(f.Host().DocumentText(doc), before);
}

}  // namespace

namespace {

using namespace exporttest;

struct GoodFileCase {
    const char* name;
    const char* file;
    void (*make)(const ExportFixture& f, const std::string& path);
    // The colour the frame's middle must come near, within 30.
    Rgb colour;
};

void PrintTo(const GoodFileCase& c, std::ostream* out) { *out << c.name; }

void GreyJPEG(const ExportFixture&, const std::string& path) {
    // Ghostscript's grey JPEG device fills 40 by 40 pixels with 0.5 grey, which is expected back
    // near 128.
    RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=jpeggray -g40x40 -sOutputFile=" + Quote(path) +
               " -c '0.5 setgray 0 0 40 40 rectfill showpage'");
}
void CMYKJPEG(const ExportFixture&, const std::string& path) {
    // The CMYK JPEG device with pure yellow, which is expected back near 255,255,0.
    RunCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=jpegcmyk -g40x40 -sOutputFile=" + Quote(path) +
               " -c '0 0 1 0 setcmykcolor 0 0 40 40 rectfill showpage'");
}
// An EPS behind a DOS binary header, with a (bogus) preview after it.
void PreviewEPS(const ExportFixture&, const std::string& path) {
    // Bounding box 10 10 20 20, filled exactly by the blue rectangle.
    const std::string ps =
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 10 10 20 20\n%%EndComments\n0 0 1 setrgbcolor 10 10 10 10 rectfill\n";
    // The four bytes of v, least significant first.
    auto le32 = [](uint32_t v) {
        return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 24)};
    };
    // The header is 30 bytes: four fixed bytes, six little-endian fields and two FF bytes. The
    // PostScript starts at 30 and runs for ps.size() bytes, and two fields are zero. The preview
    // starts right after the PostScript, at 30 + ps.size(), and is 16 bytes long: the 16 bytes of
    // 0x55 appended below.
    const std::string header = std::string("\xC5\xD0\xD3\xC6", 4) + le32(30) + le32(static_cast<uint32_t>(ps.size())) +
                               le32(0) + le32(0) + le32(30 + static_cast<uint32_t>(ps.size())) + le32(16) +
                               std::string("\xFF\xFF", 2);
    doctest::WriteFile(path, header + ps + std::string(16, '\x55'));
}

class GoodPlacedFileTest : public ::testing::TestWithParam<GoodFileCase> {};

TEST_P(GoodPlacedFileTest, FillsItsFrame) {
    ExportFixture f;
    GetParam().make(f, f.Path(GetParam().file));
    const host::UIDRef doc = f.OpenText("good.json", FrameDocument(GetParam().file));
    ASSERT_EQ(f.ExportEPS(doc, f.Path("good.eps"), {0}, 0), host::kSuccess);
    // Any warning at all fails the case.
    for (const std::string& w : f.Host().LastExportWarnings()) ADD_FAILURE() << w;
    const Rgb c = Render(f.Path("good.eps"), true).At(100, 90);
    EXPECT_TRUE(Near(c, GetParam().colour, 30)) << Describe(c) << " vs " << Describe(GetParam().colour);
}

INSTANTIATE_TEST_SUITE_P(Files, GoodPlacedFileTest,
                         ::testing::Values(GoodFileCase{"GreyJPEG", "grey.jpg", GreyJPEG, {128, 128, 128}},
                                           GoodFileCase{"CMYKJPEG", "yellow.jpg", CMYKJPEG, {255, 255, 0}},
                                           GoodFileCase{"EPSWithPreviewHeader", "preview.eps", PreviewEPS,
                                                        {0, 0, 255}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportCacheTest, APDFPageIsConvertedOnceWhileTheFileStaysTheSame) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenLetter();
    ASSERT_EQ(f.ExportEPS(doc, f.Path("a.eps"), {0}, 0), host::kSuccess);
    ASSERT_EQ(f.ExportEPS(doc, f.Path("b.eps"), {0}, 0), host::kSuccess);
    // Counts trace records of conversions and of cache hits for the letterhead. At most one
    // conversion, not exactly one, so a page that was already cached also passes; the two files
    // must still be identical.
    int converted = 0, cached = 0;
    for (const host::TraceRecord& r : f.Host().Trace()) {
        if (r.text.find("letterhead.pdf converted") != std::string::npos) ++converted;
        if (r.text.find("letterhead.pdf from the cache") != std::string::npos) ++cached;
    }
    EXPECT_LE(converted, 1);
    EXPECT_GE(cached, 1);
    EXPECT_EQ(ReadText(f.Path("a.eps")), ReadText(f.Path("b.eps")));
}

// Points the temporary folder elsewhere for one test.
class TemporaryFolderVariable {
public:
    explicit TemporaryFolderVariable(const std::string& folder) {
        // Keeps TMPDIR's old value, if there is one, so the destructor can put it back or remove
        // the variable.
        if (const char* old = std::getenv("TMPDIR")) old_ = old;
        ::setenv("TMPDIR", folder.c_str(), 1);
    }
    ~TemporaryFolderVariable() {
        if (old_) ::setenv("TMPDIR", old_->c_str(), 1);
        else ::unsetenv("TMPDIR");
    }

private:
    std::optional<std::string> old_;
};

// The cache folder's name ends in the user's numeric id.
std::string PageCacheName() { return "vdphost-pdf-pages-" + std::to_string(::getuid()); }

// True when the folder is missing, is not a folder, or is empty; the error_code overloads keep a
// failure from throwing.
bool HoldsNothing(const std::filesystem::path& folder) {
    std::error_code ec;
    return !std::filesystem::is_directory(folder, ec) || std::filesystem::is_empty(folder, ec);
}

TEST(ExportCacheTest, TheCacheFolderIsOnlyTheUsersOwn) {
    ExportFixture f;
    std::filesystem::create_directories(f.Path("tmp"));
    // TMPDIR points into the test's own folder, so the cache is created there.
    TemporaryFolderVariable tmp(f.Path("tmp"));
    const host::UIDRef doc = f.OpenLetter();
    ASSERT_EQ(f.ExportEPS(doc, f.Path("a.eps"), {0}, 0), host::kSuccess);
    struct stat st {};
    // lstat does not follow a link, so a link named like the cache would fail the S_ISDIR check.
    ASSERT_EQ(::lstat((f.Path("tmp") + "/" + PageCacheName()).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Read, write and search for the owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

struct CacheFolderCase {
    const char* name;
    // Puts something other than a private folder where the cache would be.
    void (*spoil)(const std::string& cache, const std::string& elsewhere);
};

void PrintTo(const CacheFolderCase& c, std::ostream* out) { *out << c.name; }

class UntrustedCacheFolderTest : public ::testing::TestWithParam<CacheFolderCase> {};

TEST_P(UntrustedCacheFolderTest, ThePageIsConvertedInAFolderOfItsOwnRemovedAfterwards) {
    ExportFixture f;
    const std::string temp = f.Path("tmp"), elsewhere = f.Path("elsewhere");
    std::filesystem::create_directories(temp);
    std::filesystem::create_directories(elsewhere);
    const std::string cache = temp + "/" + PageCacheName();
    // The spoiled entry is made before TMPDIR changes and before the letter is opened.
    GetParam().spoil(cache, elsewhere);
    TemporaryFolderVariable tmp(temp);
    const host::UIDRef doc = f.OpenLetter();
    ASSERT_EQ(f.ExportEPS(doc, f.Path("a.eps"), {0}, 0), host::kSuccess);
    for (const std::string& w : f.Host().LastExportWarnings()) ADD_FAILURE() << w;
    const Rgb c = Render(f.Path("a.eps"), true).At(504, 72);  // the letterhead, page 2 of a PDF
    // The PDF page must still be drawn, near ReferenceColour's pure magenta.
    EXPECT_TRUE(Near(c, ReferenceColour("0 1 0 0 setcmykcolor"))) << Describe(c);
    // Nothing may be written through the link into elsewhere, and the cache name must be empty or
    // no folder at all; in the AFile case it is still a file.
    EXPECT_TRUE(HoldsNothing(elsewhere));
    EXPECT_TRUE(HoldsNothing(cache));
    // Only the cache's own name may remain in the temporary folder; any other entry fails the test
    // as left behind.
    for (const auto& e : std::filesystem::directory_iterator(temp))
        EXPECT_EQ(e.path().filename().string(), PageCacheName()) << "left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Folders, UntrustedCacheFolderTest,
    ::testing::Values(CacheFolderCase{"ALinkToAnotherFolder",
                                      [](const std::string& cache, const std::string& elsewhere) {
                                          // A link to elsewhere under the cache's name.
                                          std::filesystem::create_directory_symlink(elsewhere, cache);
                                      }},
                      CacheFolderCase{"AFolderOthersMayWriteTo",
                                      [](const std::string& cache, const std::string&) {
                                          // create_directories gets a mode cut by the umask, so
                                          // chmod opens the folder to everyone afterwards.
                                          std::filesystem::create_directories(cache);
                                          ::chmod(cache.c_str(), 0777);
                                      }},
                      CacheFolderCase{"AFile",
                                      [](const std::string& cache, const std::string&) {
                                          // A regular file where the cache folder would go.
                                          doctest::WriteFile(cache, "not a folder");
                                      }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
