// EPS export of the example documents, checked with Ghostscript renderings,
// a DSC reader of its own and the files' header comments.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <optional>

#include "export_test_support.h"
#include "host/host_runtime.h"
#include "host/tick_clock.h"

namespace {

using namespace exporttest;

// Returns the whole line that starts with key, key included, or an empty string when there is
// none. The key is only found after a newline, so the text's first line is never matched. When the
// found line is the last one and has no line end, find gives npos and substr takes the rest of the
// text.
std::string HeaderLine(const std::string& text, const std::string& key) {
    const size_t at = text.find("\n" + key);
    if (at == std::string::npos) return {};
    return text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

struct BoxCase {
    const char* name;
    // Bleed in points, added on each side of the page.
    double bleed;
    const char* box;
    const char* hiRes;
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class PostcardBoxTest : public ::testing::TestWithParam<BoxCase> {};

// The bleed widens both sides: 432 + 2 × 9 = 450 and 288 + 2 × 9 = 306. The high-resolution box
// gives the same whole numbers.
TEST_P(PostcardBoxTest, BoundingBoxIsThePageWidenedByTheBleeds) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenPostcard();
    const std::string out = f.Path("postcard.eps");
    ASSERT_EQ(f.ExportEPS(doc, out, {0}, GetParam().bleed), host::kSuccess);
    const std::string text = ReadText(out);
    EXPECT_EQ(HeaderLine(text, "%%BoundingBox:"), GetParam().box);
    EXPECT_EQ(HeaderLine(text, "%%HiResBoundingBox:"), GetParam().hiRes);
    std::string verdict;
    // The checker's exit status is ignored; only its printed verdict counts, and it must be
    // exactly "ok" and a line end.
    RunCommand("python3 " + Quote(std::string(VDP_SOURCE_DIR) + "/tests/host/dsc_check.py") + " " + Quote(out), &verdict);
    EXPECT_EQ(verdict, "ok\n");
}

INSTANTIATE_TEST_SUITE_P(Bleeds, PostcardBoxTest,
                         ::testing::Values(BoxCase{"NoBleed", 0, "%%BoundingBox: 0 0 432 288",
                                                   "%%HiResBoundingBox: 0 0 432 288"},
                                           BoxCase{"Bleed9", 9, "%%BoundingBox: 0 0 450 306",
                                                   "%%HiResBoundingBox: 0 0 450 306"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportEPSTest, PostcardRendersItsColoursPlacedFilesAndText) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenPostcard();
    const std::string out = f.Path("postcard.eps");
    ASSERT_EQ(f.ExportEPS(doc, out, {0}, 9), host::kSuccess);
    // A sound postcard gives no warnings at all.
    EXPECT_TRUE(f.Host().LastExportWarnings().empty());
    const Image image = Render(out, true);
    ASSERT_EQ(image.width, 450);
    ASSERT_EQ(image.height, 306);
    // The sky is matched against ReferenceColour's result for the same CMYK setting rather than
    // against fixed numbers.
    const Rgb sky = ReferenceColour("0.4 0.1 0 0 setcmykcolor");
    EXPECT_TRUE(Near(image.At(4, 4), sky)) << Describe(image.At(4, 4)) << " vs " << Describe(sky);
    // Logo frame 18,18-126,72 and photo frame 18,90-198,270, moved by the 9 pt bleed.
    EXPECT_TRUE(Near(image.At(81, 54), {255, 0, 0})) << Describe(image.At(81, 54));
    // The photo frame's centre is 108,180; moved 9 each way it becomes 117,189. Green gets a wider
    // tolerance of 30.
    EXPECT_TRUE(Near(image.At(117, 189), {0, 255, 0}, 30)) << Describe(image.At(117, 189));
    int dark = 0;
    // Counts near-black pixels in the area from 243,153 to 423,261, where the address is looked
    // for; more than 50 passes.
    for (int y = 153; y < 261; ++y)
        for (int x = 243; x < 423; ++x) {
            const Rgb c = image.At(x, y);
            dark += c.r < 80 && c.g < 80 && c.b < 80;
        }
    EXPECT_GT(dark, 50) << "the address is set in black";
}

TEST(ExportEPSTest, LetterPagesDrawMasterItemsPDFPagesInlineFramesAndPlaceholders) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenLetter();
    const std::string first = f.Path("page1.eps");
    const std::string second = f.Path("page2.eps");
    // The two pages are exported one at a time into separate files. The first must give no
    // warning, and the second exactly one, naming signature.png.
    ASSERT_EQ(f.ExportEPS(doc, first, {0}, 0), host::kSuccess);
    EXPECT_TRUE(f.Host().LastExportWarnings().empty());
    ASSERT_EQ(f.ExportEPS(doc, second, {1}, 0), host::kSuccess);
    ASSERT_EQ(f.Host().LastExportWarnings().size(), 1u);
    EXPECT_NE(f.Host().LastExportWarnings()[0].find("signature.png"), std::string::npos);

    const Rgb blue = ReferenceColour("1 0.6 0 0.1 setcmykcolor");
    const Rgb magenta = ReferenceColour("0 1 0 0 setcmykcolor");
    const Image one = Render(first, true);
    ASSERT_EQ(one.width, 612);
    EXPECT_TRUE(Near(one.At(300, 757), blue)) << "the master's rule " << Describe(one.At(300, 757));
    // The same 504,72 probe is repeated on the second page to show that master items reach every
    // page.
    EXPECT_TRUE(Near(one.At(504, 72), magenta)) << "page 2 of the letterhead " << Describe(one.At(504, 72));
    const Image two = Render(second, true);
    EXPECT_TRUE(Near(two.At(156, 156), blue)) << "the inline square " << Describe(two.At(156, 156));
    // 217 grey is the placeholder drawn for a file that cannot be drawn.
    EXPECT_TRUE(Near(two.At(100, 120), {217, 217, 217})) << "the placeholder " << Describe(two.At(100, 120));
    EXPECT_TRUE(Near(two.At(504, 72), magenta)) << "master items on every page";
}

TEST(ExportEPSTest, SameClockSameFileAndTheDateComesFromTheHost) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenPostcard();
    ASSERT_EQ(f.ExportEPS(doc, f.Path("a.eps"), {0}, 9), host::kSuccess);
    ASSERT_EQ(f.ExportEPS(doc, f.Path("b.eps"), {0}, 9), host::kSuccess);
    // Two exports of the same page must match byte for byte, so nothing in the file may vary from
    // run to run beyond what the host's clock supplies.
    EXPECT_EQ(ReadText(f.Path("a.eps")), ReadText(f.Path("b.eps")));
    // The creation date must be the string the fixture's host clock produces, written as a
    // PostScript string.
    EXPECT_EQ(HeaderLine(ReadText(f.Path("a.eps")), "%%CreationDate:"), "%%CreationDate: (D:20261212120000Z)");
}

TEST(ExportEPSTest, TextAndNamesAreEscapedPostScriptStrings) {
    ExportFixture f;
    const std::string items = R"([{"id": 40, "class": "text", "bounds": [72, 72, 400, 200], "column": 41,
        "story": {"id": 42, "text": "Smith (Ltd) \\ \u00e9 \u4e2d"}}])";
    // The document's own file name holds parentheses too.
    const host::UIDRef doc = f.OpenText("paren (a).json", doctest::SimpleDocument(items));
    const std::string out = f.Path("text.eps");
    ASSERT_EQ(f.ExportEPS(doc, out, {0}, 0), host::kSuccess);
    const std::string text = ReadText(out);
    // Each parenthesis gets a backslash and the backslash is doubled. é becomes the octal escape
    // \351, its Latin-1 code 233. 中, which has no Latin-1 code, becomes a question mark.
    EXPECT_NE(text.find("(Smith \\(Ltd\\) \\\\ \\351 ?)"), std::string::npos);
    const Image image = Render(out, true);
    int dark = 0;
    // Only the red channel is tested; more than 30 dark pixels in the strip 72-250 by 72-90 show
    // that the text was drawn.
    for (int y = 72; y < 90; ++y)
        for (int x = 72; x < 250; ++x) dark += image.At(x, y).r < 80;
    EXPECT_GT(dark, 30);
}

TEST(ExportEPSTest, TheFileGetsTheModeOfAnyNewFile) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenPostcard();
    // umask returns the old mask, so before holds the caller's mask for restoring, and during
    // reads back the mask the export left in place.
    const mode_t before = ::umask(027);
    const host::ErrorCode result = f.ExportEPS(doc, f.Path("mode.eps"), {0}, 0);
    const mode_t during = ::umask(before);
    ASSERT_EQ(result, host::kSuccess);
    EXPECT_EQ(during, 027) << "the export leaves the mask as it was";
    struct stat st {};
    ASSERT_EQ(::stat(f.Path("mode.eps").c_str(), &st), 0);
    // A new file starts from 0666 less the mask: 0666 & ~027 = 0640. The export's file must get
    // exactly that.
    EXPECT_EQ(st.st_mode & 0777, 0640);
}

// What is at the export's name beforehand, and whether the disk takes the
// whole file: a free name is written in place, anything there is replaced
// whole or kept as it was, and no partial or temporary file is ever left.
enum class AtName { kNothing, kFile, kLink };
struct TargetCase {
    const char* name;
    // What sits at the output name before the export runs.
    AtName there;
    // Whether a size limit cuts the export's file short, as a full disk would.
    bool diskFull;
};

void PrintTo(const TargetCase& c, std::ostream* out) { *out << c.name; }

// No file of the process grows past `bytes` while it lives; the limit's
// signal is ignored, so a write past it fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // SIGXFSZ is ignored so that a write past the limit fails with an error instead of ending
        // the process; the old handler is kept for the destructor.
        signal_ = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Only the soft limit is lowered; the hard limit stays as it was, so the destructor can
        // raise the soft limit back.
        rlimit small = saved_;
        small.rlim_cur = bytes;
        // Set() reports whether lowering the limit took effect.
        set_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, signal_);
    }
    // Not copyable: each copy's destructor would restore the limit and the handler again.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool Set() const { return set_; }

private:
    rlimit saved_{};
    void (*signal_)(int) = SIG_DFL;
    bool set_ = false;
};

class ExportTargetTest : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ExportTargetTest, TheNameHoldsTheWholeFileOrWhatWasThere) {
    namespace fs = std::filesystem;
    ExportFixture f;
    const host::UIDRef doc = f.OpenPostcard();
    // The reference is written before any limit is set, and its size sets the limit below.
    ASSERT_EQ(f.ExportEPS(doc, f.Path("reference.eps"), {0}, 0), host::kSuccess);
    const std::string reference = ReadText(f.Path("reference.eps"));
    const std::string out = f.Path("out.eps"), elsewhere = f.Path("elsewhere.txt");
    doctest::WriteFile(elsewhere, "ELSEWHERE");
    if (GetParam().there == AtName::kFile) doctest::WriteFile(out, "OLD");
    // The link points at elsewhere.txt, whose contents must never change.
    if (GetParam().there == AtName::kLink) fs::create_symlink(elsewhere, out);

    f.Host().ClearAlerts();
    host::ErrorCode result = host::kFailure;
    {
        // Far below the file's size, above nothing else the export writes.
        std::optional<FileSizeLimit> limit;
        if (GetParam().diskFull) {
            // A quarter of the reference's size, so the export cannot finish the file.
            ASSERT_TRUE(limit.emplace(reference.size() / 4).Set());
        }
        // The limit lives only inside this block, so it is lifted before anything below reads a
        // file.
        result = f.ExportEPS(doc, out, {0}, 0);
    }

    EXPECT_EQ(ReadText(elsewhere), "ELSEWHERE") << "a link's file is never written";
    if (!GetParam().diskFull) {
        EXPECT_EQ(result, host::kSuccess);
        // A link at the name is replaced by a real file, not written through.
        EXPECT_FALSE(fs::is_symlink(out));
        EXPECT_EQ(ReadText(out), reference);
    } else {
        EXPECT_NE(result, host::kSuccess);
        ASSERT_FALSE(f.Host().Alerts().empty());
        EXPECT_EQ(f.Host().Alerts().back().text, "EPS export: writing " + out + " failed");
        switch (GetParam().there) {
            // symlink_status looks at the name itself, so even a dangling link would count as
            // something being there.
            case AtName::kNothing: EXPECT_FALSE(fs::exists(fs::symlink_status(out))); break;
            case AtName::kFile: EXPECT_EQ(ReadText(out), "OLD"); break;
            case AtName::kLink: EXPECT_TRUE(fs::is_symlink(out)); break;
        }
    }
    // Whatever the outcome, no entry whose name starts with .vdpexport- may remain; rfind from
    // position 0 matches only at the start.
    for (const auto& entry : fs::directory_iterator(f.Folder().path()))
        EXPECT_NE(entry.path().filename().string().rfind(".vdpexport-", 0), 0u) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(Targets, ExportTargetTest,
                         ::testing::Values(TargetCase{"FreeName", AtName::kNothing, false},
                                           TargetCase{"FreeNameDiskFull", AtName::kNothing, true},
                                           TargetCase{"AFile", AtName::kFile, false},
                                           TargetCase{"AFileDiskFull", AtName::kFile, true},
                                           TargetCase{"ALink", AtName::kLink, false},
                                           TargetCase{"ALinkDiskFull", AtName::kLink, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ExportEPSTest, MoreThanOnePageIsRefusedWithAMessage) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenLetter();
    const std::string out = f.Path("two.eps");
    // Two page indices for one EPS must fail before the file is created, with an alert that
    // mentions one page.
    EXPECT_NE(f.ExportEPS(doc, out, {0, 1}, 0), host::kSuccess);
    EXPECT_FALSE(Exists(out));
    ASSERT_FALSE(f.Host().Alerts().empty());
    EXPECT_NE(f.Host().Alerts().back().text.find("one page"), std::string::npos);
}

// The plug-ins' callbacks are timed only while a reader has asked for it.
TEST(ExportEPSTest, CountersAdvancePerExport) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenPostcard();
    const host::ExportCounters untimed = f.Host().GetExportCounters();
    ASSERT_EQ(f.ExportEPS(doc, f.Path("a.eps"), {0}, 0), host::kSuccess);
    const host::ExportCounters before = f.Host().GetExportCounters();
    // With timing off, the callback time stays where it was even though an export ran.
    EXPECT_EQ(before.callbackNanoseconds, untimed.callbackNanoseconds);

    // SetSpanTiming returns the earlier setting, which is restored after the two timed exports.
    const bool wasTiming = host::SetSpanTiming(true);
    ASSERT_EQ(f.ExportEPS(doc, f.Path("b.eps"), {0}, 0), host::kSuccess);
    ASSERT_EQ(f.ExportEPS(doc, f.Path("c.eps"), {0}, 0), host::kSuccess);
    host::SetSpanTiming(wasTiming);
    const host::ExportCounters after = f.Host().GetExportCounters();
    EXPECT_EQ(after.exportsRun, before.exportsRun + 2);
    EXPECT_GT(after.exportNanoseconds, before.exportNanoseconds);
    EXPECT_GT(after.callbackNanoseconds, before.callbackNanoseconds);
    // The time spent in callbacks during the two exports cannot exceed the time of the exports
    // themselves.
    EXPECT_LE(after.callbackNanoseconds - before.callbackNanoseconds, after.exportNanoseconds - before.exportNanoseconds);
}

}  // namespace
