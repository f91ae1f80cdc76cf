// The options messages 1215, 1245, 1247 and 1249, sent through the merge
// plug-in's stand-in with exact records, and what they leave in the settings
// record and the job's naming.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/pstring.h"
#include "driver_fixture.h"
#include "job/driver_job.h"
#include "settings/driver_settings.h"
#include "host/pm_string.h"

namespace {

using kvn::OptionArguments;
using vesprentest::DriverTest;
namespace fs = std::filesystem;

// What one options message leaves behind: `status` is read from the message block and `result`
// from its reply, so a test can tell a refused message from one whose handler ran.
struct Answer {
    int32_t status;
    int32_t result;
};

class OptionsMessagesTest : public DriverTest {
protected:
    // Every test starts from page-set mode "Specify" with a count of 3, so a case that leaves the
    // record alone is expected to read back 2 and 3.
    void SetUp() override {
        DriverTest::SetUp();
        vespren::Settings().pageSetMode = vespren::kPageSetsSpecify;
        vespren::Settings().pageSetCount = 3;
    }

    // `result` is preset to 99 so a message that never writes its reply still shows 99 afterwards.
    // With `withParams` false the block's parameter pointer is nulled after the arguments are
    // applied, which takes the handler's no-record path.
    Answer SendOptions(int32_t opcode, const OptionArguments& args, bool withParams = true) {
        kvn::DriverMessage m(opcode);
        m.reply.result = 99;
        args.ApplyTo(m.params);
        if (!withParams) m.block.params = nullptr;
        Send(m);
        return {m.block.status, m.reply.result};
    }

    // The settings file is saved into this folder under the roaming folder; the no-record test
    // creates it and checks the file there.
    std::string ConfigFolder() const { return host_->RoamingFolder() + "/Corvane/Config"; }
};

// Reads the counted string through PStrView so the settings' name fields can be compared with
// ordinary strings.
std::string Text(const uint8_t* pstring) { return std::string(PStrView(pstring)); }

// --- Page sets per job ----------------------------------------------------------------

struct PageSetCase {
    int32_t opcode;
    // Byte offsets into the parameter record where the count and the subset text are written;
    // every case below uses 592 and 600.
    size_t countOffset;
    size_t subsetOffset;
    int32_t count;
    const char* subset;  // null: not given
    int32_t mode;        // expected; the record starts at mode 2 ("Specify"), count 3
    int32_t pageSetCount;
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const PageSetCase& c, std::ostream* os) { *os << c.opcode << " with count " << c.count << (c.subset != nullptr ? std::string(" and subset \"") + c.subset + "\"" : std::string()); }

class PageSetsPerJobTest : public OptionsMessagesTest, public ::testing::WithParamInterface<PageSetCase> {};

TEST_P(PageSetsPerJobTest, SetsModeAndCount) {
    const PageSetCase& c = GetParam();
    OptionArguments args;
    args.SetInt32(c.countOffset, c.count);
    if (c.subset != nullptr) args.SetCString(c.subsetOffset, c.subset);
    const Answer answer = SendOptions(c.opcode, args);
    EXPECT_EQ(answer.status, 0);
    EXPECT_EQ(answer.result, 0);
    EXPECT_EQ(vespren::Settings().pageSetMode, c.mode);
    EXPECT_EQ(vespren::Settings().pageSetCount, c.pageSetCount);
}

// Only 1245 turns -1 into mode 5 with a fixed count of 1,000; the other opcodes leave the record
// unchanged for -1. A count of 0 gives mode 1 but keeps the count at 3, and a non-empty subset
// gives mode 3 while an empty one stays at mode 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageSetsPerJobTest,
    ::testing::Values(
        // 1245: -1 is a fixed count of 1,000; 0 all; a count "Specify"; with a Subset text "Subset".
        PageSetCase{1245, 592, 600, -1, nullptr, 5, 1000}, PageSetCase{1245, 592, 600, 0, nullptr, 1, 3},
        PageSetCase{1245, 592, 600, 7, nullptr, 2, 7}, PageSetCase{1245, 592, 600, 7, "1-4", 3, 7},
        PageSetCase{1245, 592, 600, 7, "", 2, 7},
        // A count below 1 that means nothing is ignored: no "Specify" with a count that never ends a plan.
        PageSetCase{1245, 592, 600, -2, nullptr, 2, 3}, PageSetCase{1215, 592, 600, -1, nullptr, 2, 3},
        PageSetCase{1215, 592, 600, -7, nullptr, 2, 3}, PageSetCase{1247, 592, 600, -1, nullptr, 2, 3},
        PageSetCase{1249, 592, 600, -1, nullptr, 2, 3},
        // The others as 1245 without the -1.
        PageSetCase{1215, 592, 600, 0, nullptr, 1, 3}, PageSetCase{1215, 592, 600, 12, "x", 3, 12},
        PageSetCase{1247, 592, 600, 4, nullptr, 2, 4}, PageSetCase{1249, 592, 600, 0, "x", 1, 3}));

// --- PPML paper and bleed -----------------------------------------------------------------

struct PaperCase {
    // Widths, heights and bleed are sent as reals in points. The stored sizes are 16.16 fixed
    // point: 612 pts becomes 612 × 65536 = 40108032, and 8.5 pts becomes 557056.
    double bleed;  // points; < 0: not given
    double width;
    double height;
    int32_t selection;
    int32_t fixedWidth;
    int32_t fixedHeight;
    const char* widthText;
    const char* heightText;
    const char* selectionText;
};

void PrintTo(const PaperCase& c, std::ostream* os) { *os << "bleed " << c.bleed << ", paper " << c.width << " x " << c.height; }

class PaperTest : public OptionsMessagesTest, public ::testing::WithParamInterface<PaperCase> {};

TEST_P(PaperTest, StoresSizeTextsAndSelection) {
    const PaperCase& c = GetParam();
    OptionArguments args;
    if (c.bleed >= 0) args.SetReal(624, c.bleed);
    args.SetReal(608, c.width).SetReal(616, c.height);
    SendOptions(1215, args);
    const vespren::PpmlSettings& ppml = vespren::Settings().ppml;
    EXPECT_EQ(ppml.paperSelection, c.selection);
    EXPECT_EQ(ppml.paperWidth, c.fixedWidth);
    EXPECT_EQ(ppml.paperHeight, c.fixedHeight);
    EXPECT_EQ(Text(ppml.paperWidthText), c.widthText);
    EXPECT_EQ(Text(ppml.paperHeightText), c.heightText);
    EXPECT_EQ(Text(ppml.paperSelectionText), c.selectionText);
}

// When both sides are given the selection is 18, "Custom". A zero width, or a height as small as
// 1e-9, falls back to 1, "Document Page Size", or to 2 when a bleed is also given; in that
// fallback the fixed sizes are 0 and their texts read "0 pts".
INSTANTIATE_TEST_SUITE_P(
    Cases, PaperTest,
    ::testing::Values(PaperCase{-1, 0, 500, 1, 0, 0, "0 pts", "0 pts", "Document Page Size"},
                      PaperCase{9, 0, 500, 2, 0, 0, "0 pts", "0 pts", "Document Page Size with Bleed"},
                      PaperCase{0, 612, 1e-9, 1, 0, 0, "0 pts", "0 pts", "Document Page Size"},
                      PaperCase{-1, 612, 792, 18, 612 * 65536, 792 * 65536, "612 pts", "792 pts", "Custom"},
                      PaperCase{-1, 8.5, 0.25, 18, 557056, 16384, "8.5 pts", "0.25 pts", "Custom"}));

// A width sent without a height leaves the selection at 1 and the width at 0. A bleed of 9 sent
// with a zero-by-zero paper is stored as 9 × 65536 with the text "9 pts" and moves the selection
// to 2.
TEST_F(OptionsMessagesTest, PaperNeedsBothSidesAndBleedComesFirst) {
    vespren::PpmlSettings& ppml = vespren::Settings().ppml;
    SendOptions(1215, OptionArguments().SetReal(608, 612));
    EXPECT_EQ(ppml.paperSelection, 1);
    EXPECT_EQ(ppml.paperWidth, 0);
    SendOptions(1215, OptionArguments().SetReal(624, 9).SetReal(608, 0).SetReal(616, 0));
    EXPECT_EQ(ppml.bleed, 9 * 65536);
    EXPECT_EQ(Text(ppml.bleedText), "9 pts");
    EXPECT_EQ(ppml.paperSelection, 2);
}

// --- 1249's resolution and switches; 1247's switch ------------------------------------------

TEST_F(OptionsMessagesTest, OutOfRangeValuesChangeNothing) {
    vespren::DriverSettings& s = vespren::Settings();
    // First a set of in-range values that 1249 accepts; the second 1249 message, with 4 and 0 at
    // the same offsets, must leave the resolution name and value80 as the first one set them.
    SendOptions(1249, OptionArguments().SetInt32(648, 2).SetInt32(656, 3).SetByte(640, 1).SetByte(608, 5));
    EXPECT_EQ(Text(s.resolutionName), "[Medium Resolution]");
    EXPECT_EQ(s.value80, 3);
    EXPECT_EQ(s.imageCache, 1);
    EXPECT_EQ(s.naming1249Switch, 5);
    SendOptions(1249, OptionArguments().SetInt32(648, 4).SetInt32(656, 0));
    EXPECT_EQ(Text(s.resolutionName), "[Medium Resolution]");
    EXPECT_EQ(s.value80, 3);
    // 1247 writes its switch at the same offset 608 as 1249, but each opcode keeps its own field,
    // so 1249's 5 survives.
    SendOptions(1247, OptionArguments().SetByte(608, 6));
    EXPECT_EQ(s.naming1247Switch, 6);
    EXPECT_EQ(s.naming1249Switch, 5);

    vespren::PpmlSettings& ppml = s.ppml;
    const struct {
        size_t offset;
        int32_t value;
    } refused[] = {{696, 3}, {704, 4}, {712, 0}, {720, 4}, {728, 0}, {744, 4}};
    // Each refused value goes in a message of its own, so one bad field can't be masked by a good
    // one. Afterwards the PPML fields still hold the values they had before these messages.
    for (const auto& r : refused) SendOptions(1215, OptionArguments().SetInt32(r.offset, r.value));
    EXPECT_EQ(ppml.elementsFormat, 1);
    EXPECT_EQ(ppml.elementsOpi, 1);
    EXPECT_EQ(ppml.value928, 1);
    EXPECT_EQ(ppml.value92c, 1);
    EXPECT_EQ(ppml.optimiserChoice, 2);
    // In-range values are stored along with their display texts; value 2 at 696 yields format 2,
    // shown as "PDF".
    SendOptions(1215, OptionArguments().SetInt32(696, 2).SetInt32(704, 3).SetInt32(744, 3).SetInt32(728, 1));
    EXPECT_EQ(ppml.elementsFormat, 2);
    EXPECT_EQ(Text(ppml.elementsFormatText), "PDF");
    EXPECT_EQ(Text(ppml.elementsOpiText), "Omit Bitmap Images");
    EXPECT_EQ(Text(ppml.optimiserChoiceText), "Maximum");
    EXPECT_EQ(Text(ppml.resolutionName), "[Low Resolution]");
}

// --- Names of the next job ---------------------------------------------------------------------

TEST_F(OptionsMessagesTest, NamesHoldForTheNextJob) {
    vespren::DriverJob& job = vespren::Job();
    // 1247 and 1249 read the base, second and third job names at the same offsets 584, 616 and
    // 624.
    SendOptions(1247, OptionArguments().SetPString(584, "Catalog").SetPString(616, "Two").SetPString(624, "Three"));
    EXPECT_EQ(Text(job.baseJobName), "Catalog");
    EXPECT_EQ(Text(job.secondJobName), "Two");
    EXPECT_EQ(Text(job.thirdJobName), "Three");
    // An empty second name clears the stored one, while an empty third name is ignored.
    SendOptions(1249, OptionArguments().SetPString(584, "Mailing").SetPString(616, "").SetPString(624, ""));
    EXPECT_EQ(Text(job.baseJobName), "Mailing");
    EXPECT_EQ(Text(job.secondJobName), "");
    EXPECT_EQ(Text(job.thirdJobName), "Three") << "the third name is taken only when not empty";
    // 1245 takes the second job name at 624 instead, and a PDF settings name at 640. A non-empty
    // name selects index 3, and an empty one resets it to 1.
    SendOptions(1245, OptionArguments().SetPString(624, "Second").SetPString(640, "Press"));
    EXPECT_EQ(Text(job.secondJobName), "Second");
    EXPECT_EQ(Text(vespren::Settings().pdf.name), "Press");
    EXPECT_EQ(vespren::Settings().pdf.nameIndex, 3);
    SendOptions(1245, OptionArguments().SetPString(640, ""));
    EXPECT_EQ(vespren::Settings().pdf.nameIndex, 1);
}

// --- Folders and paths -------------------------------------------------------------------------------

struct FolderCase {
    int32_t opcode;
    size_t offset;
    const char* given;
    const char* stored;
};

// Failing cases show the opcode and the folder text instead of the raw record.
void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.opcode << " with \"" << c.given << "\""; }

class JobFolderTest : public OptionsMessagesTest, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(JobFolderTest, EndsWithOneSeparator) {
    const FolderCase& c = GetParam();
    // The folder is seeded with "/before/" so that the empty-text case can show the stored path is
    // kept.
    std::strcpy(vespren::Job().jobFolderPath, "/before/");
    SendOptions(c.opcode, OptionArguments().SetCString(c.offset, c.given));
    EXPECT_STREQ(vespren::Job().jobFolderPath, c.stored);
}

// Each opcode reads the job folder at its own offset: 664 for 1215, 648 for 1245 and 632 for 1247
// and 1249. A missing trailing slash is added, an existing one is not doubled, and an empty text
// changes nothing.
INSTANTIATE_TEST_SUITE_P(Cases, JobFolderTest,
                         ::testing::Values(FolderCase{1215, 664, "/jobs/out", "/jobs/out/"},
                                           FolderCase{1215, 664, "/jobs/out/", "/jobs/out/"},
                                           FolderCase{1245, 648, "/jobs/vps", "/jobs/vps/"},
                                           FolderCase{1247, 632, "/jobs/a b", "/jobs/a b/"},
                                           FolderCase{1249, 632, "/jobs/x/", "/jobs/x/"},
                                           FolderCase{1247, 632, "", "/before/"}));

// A path longer than its 1,024-byte field is cut to 1,023 bytes on a
// character boundary, so the terminator fits and no character is split.
TEST_F(OptionsMessagesTest, LongPathsAreCutOnACharacterBoundaryWithRoomForTheTerminator) {
    // The path is built as "/" followed by two-byte characters until it reaches 1,501 bytes, so a
    // cut at an arbitrary byte could split a character in half.
    std::string longFolder = "/";
    while (longFolder.size() < 1500) longFolder += "\xC3\xA9";  // é
    SendOptions(1247, OptionArguments().SetCString(632, longFolder));
    const std::string folder(vespren::Job().jobFolderPath);
    // Room for the appended '/' and a character boundary can cost up to two bytes below the 1,023
    // limit, so anything from 1,021 to 1,023 bytes is accepted.
    EXPECT_LE(folder.size(), 1023u);
    EXPECT_GE(folder.size(), 1021u);
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(host::IsValidUtf8(folder));

    SendOptions(1245, OptionArguments().SetCString(680, longFolder + "/t.pdf"));
    const vespren::PdfSettings& pdf = vespren::Settings().pdf;
    // strnlen is bounded by the field size, so an unterminated field cannot be read past its end.
    const size_t length = strnlen(pdf.impositionTemplatePath, sizeof pdf.impositionTemplatePath);
    EXPECT_LE(length, 1023u);
    EXPECT_GE(length, 1022u);
    EXPECT_TRUE(host::IsValidUtf8(std::string(pdf.impositionTemplatePath, length)));

    SendOptions(1215, OptionArguments().SetCString(672, longFolder));
    const vespren::PpmlSettings& ppml = vespren::Settings().ppml;
    const std::string reusable(ppml.reusableFolder, strnlen(ppml.reusableFolder, sizeof ppml.reusableFolder));
    EXPECT_LE(reusable.size(), 1023u);
    EXPECT_EQ(reusable.back(), '/');
    EXPECT_TRUE(host::IsValidUtf8(reusable));
    // Giving a reusable folder also switches its destination to index 2, "Other Folder".
    EXPECT_EQ(ppml.reusableDestinationIndex, 2);
    EXPECT_EQ(Text(ppml.reusableDestinationText), "Other Folder");
}

// Absolute paths, in either Windows or POSIX form, are stored as given. Bare names and relative
// names are placed under the roaming folder's Corvane/Imposition, and an empty path stays empty.
TEST_F(OptionsMessagesTest, ImpositionTemplatePaths) {
    const std::string imposition = host_->RoamingFolder() + "/Corvane/Imposition";
    const struct {
        const char* given;
        std::string stored;
    } cases[] = {
        {"C:\\Templates\\Booklet.pdf", "C:\\Templates\\Booklet.pdf"},
        {"/srv/templates/Booklet.pdf", "/srv/templates/Booklet.pdf"},
        {"Booklet.pdf", imposition + "/Booklet.pdf"},
        {"sub/Booklet.pdf", imposition + "/sub/Booklet.pdf"},
        {"", ""},
    };
    for (const auto& c : cases) {
        // The folder is removed before every case. Since the last case is the empty path, its
        // absence after the loop shows that an empty path creates nothing.
        fs::remove_all(imposition);
        SendOptions(1245, OptionArguments().SetCString(680, c.given));
        EXPECT_EQ(std::string(vespren::Settings().pdf.impositionTemplatePath), c.stored) << c.given;
    }
    EXPECT_FALSE(fs::exists(imposition)) << "an empty path needs no folder";
    SendOptions(1245, OptionArguments().SetCString(680, "Booklet.pdf"));
    EXPECT_TRUE(fs::is_directory(imposition)) << "a bare name makes the folder it names";
}

// --- Missing records, saving, unknown opcodes ----------------------------------------------------------

TEST_F(OptionsMessagesTest, WithoutAParamRecordNothingChangesButTheSettingsAreSaved) {
    fs::create_directories(ConfigFolder());
    const std::string file = ConfigFolder() + "/KVN TG VPS Driver.prf";
    // A byte snapshot of the whole settings record, taken before any message is sent, so every
    // opcode must leave it identical byte for byte.
    std::vector<uint8_t> before(sizeof(vespren::DriverSettings));
    std::memcpy(before.data(), &vespren::Settings(), before.size());
    for (int32_t opcode : {1215, 1245, 1247, 1249}) {
        // Deleting the file first proves that this very message saved it; the saved file is always
        // 834,900 bytes.
        fs::remove(file);
        const Answer answer = SendOptions(opcode, OptionArguments(), false);
        EXPECT_EQ(answer.status, 0) << opcode;
        EXPECT_EQ(answer.result, 0) << opcode;
        EXPECT_EQ(std::memcmp(before.data(), &vespren::Settings(), before.size()), 0) << opcode;
        EXPECT_EQ(fs::file_size(file), 834'900u) << opcode;
    }
}

TEST_F(OptionsMessagesTest, UnknownOpcodesAreRefusedAndLeaveTheResult) {
    const struct {
        int32_t opcode;
        int32_t status;
    } cases[] = {{401, 0}, {305, -1}, {1216, -1}, {0, -1}};
    for (const auto& c : cases) {
        const Answer answer = SendOptions(c.opcode, OptionArguments());
        EXPECT_EQ(answer.status, c.status) << c.opcode;
        EXPECT_EQ(answer.result, 99) << c.opcode;
    }
}

}  // namespace
