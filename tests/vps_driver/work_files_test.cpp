// The driver's work files: copy and append, finding a text in a file, line
// ends, the job tables' releases, the font list entries and the job's folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "common/memory_runtime.h"
#include "common/path_block.h"
#include "common/pstring.h"
#include "driver_fixture.h"
#include "job/driver_job.h"
#include "delivery/file_copy.h"
#include "work_files/job_files.h"
#include "job/job_holdings.h"
#include "job/job_tables.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<uint8_t> PString(const std::string& text) {
    std::vector<uint8_t> p(kPStringFieldSize, 0);
    PStrFromCStr(p.data(), text.c_str());
    return p;
}

class WorkFilesTest : public vesprentest::DriverTest {
protected:
    // Releases the tables and the base folder a test filled, without deleting files, so the next
    // test starts with empty tables and an unchanged LiveBlocks count.
    void TearDown() override {
        vespren::ReleasePictureTable(false);
        vespren::ReleaseElementTable(false);
        vespren::ReleasePageTable();
        FreePath(&vespren::Job().baseFolder);
        DriverTest::TearDown();
    }
    vdptest::TempFolder folder_;
};

// --- Copy and append ---------------------------------------------------------

struct CopyCase {
    const char* name;
    const char* source;   // null: no source file
    const char* target;   // null: no target file before
    // True appends the source to the target; false replaces the target.
    bool append;
    // The expected return: 0 or a file-layer code such as kFileOpenFailed.
    int16_t result;
    const char* after;    // null: no target file after
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const CopyCase& c, std::ostream* os) { *os << c.name; }

class CopyTest : public WorkFilesTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(CopyTest, LeavesTheTargetAsExpected) {
    const CopyCase& c = GetParam();
    const std::string source = folder_ / "source.txt";
    const std::string target = folder_ / "target.txt";
    if (c.source != nullptr) WriteFile(source, c.source);
    if (c.target != nullptr) WriteFile(target, c.target);
    char buffer[4];  // smaller than the files: the copy takes several reads
    // Starts true, so the test sees the call clear it for two different files.
    bool same = true;
    EXPECT_EQ(vespren::CopyOrAppendFile(source.c_str(), target.c_str(), &same, c.append, buffer, sizeof buffer),
              c.result);
    EXPECT_FALSE(same);
    // A copy that fails must not create a target it did not find.
    if (c.after == nullptr) {
        EXPECT_FALSE(fs::exists(target));
    } else {
        EXPECT_EQ(ReadFile(target), c.after);
    }
    // The source is only read, never changed, whether the copy succeeds or fails.
    if (c.source != nullptr) {
        EXPECT_EQ(ReadFile(source), c.source);
    }
}

// An empty source replaces the old target with an empty file. Appending needs an existing target.
// A missing source leaves a copy target absent and an append target as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, CopyTest,
    ::testing::Values(CopyCase{"NewTarget", "0123456789", nullptr, false, 0, "0123456789"},
                      CopyCase{"ReplacesTarget", "new", "older content", false, 0, "new"},
                      CopyCase{"EmptySource", "", "old", false, 0, ""},
                      CopyCase{"Appends", "tail", "head-", true, 0, "head-tail"},
                      CopyCase{"AppendWithoutTarget", "tail", nullptr, true, kFileOpenFailed, nullptr},
                      CopyCase{"MissingSourceLeavesNoTarget", nullptr, nullptr, false, kFileOpenFailed, nullptr},
                      CopyCase{"MissingSourceKeepsAppendTarget", nullptr, "head", true, kFileOpenFailed, "head"}),
    [](const auto& info) { return std::string(info.param.name); });

// Four spellings name one file: the path itself, a path through a parent step, a path through a
// dot step, and a symbolic link. Each must be seen as the source, for a copy and for an append.
TEST_F(WorkFilesTest, CopyOntoTheSameFileChangesNothing) {
    const std::string file = folder_ / "same.txt";
    WriteFile(file, "keep me");
    fs::create_directory(folder_ / "sub");
    fs::create_symlink(file, folder_ / "link.txt");
    // The same file under other spellings is refused too, not deleted and
    // re-created from itself.
    const std::vector<std::string> spellings{file, folder_ / "sub/../same.txt", folder_ / "./same.txt",
                                             folder_ / "link.txt"};
    for (const std::string& other : spellings) {
        for (bool append : {false, true}) {
            // Starts false, so only the call can set it.
            bool same = false;
            char buffer[16];
            EXPECT_EQ(vespren::CopyOrAppendFile(file.c_str(), other.c_str(), &same, append, buffer, sizeof buffer),
                      vespren::kSameFileResult)
                << other;
            EXPECT_TRUE(same) << other;
            EXPECT_EQ(ReadFile(file), "keep me") << other;
        }
    }
    // Files with equal bytes are still different files.
    const std::string twin = folder_ / "twin.txt";
    // twin has the same bytes as file but is a separate file, so CopyFileTo copies it, returns 0
    // and clears same.
    WriteFile(twin, "keep me");
    bool same = true;
    char buffer[16];
    EXPECT_EQ(vespren::CopyFileTo(file.c_str(), twin.c_str(), &same, buffer, sizeof buffer), 0);
    EXPECT_FALSE(same);
}

// Writes fail once `allowed` bytes have gone through.
ssize_t LimitedWrite(int descriptor, const void* bytes, size_t count);
// Bytes still allowed through; each allowed write subtracts its count.
size_t gWriteAllowance = 0;
// A write that would pass the allowance fails whole with ENOSPC and writes nothing. With 4 allowed
// and a 4-byte buffer, the first write leaves 0 and the second fails.
ssize_t LimitedWrite(int descriptor, const void* bytes, size_t count) {
    if (count > gWriteAllowance) {
        errno = ENOSPC;
        return -1;
    }
    gWriteAllowance -= count;
    return ::write(descriptor, bytes, count);
}

TEST_F(WorkFilesTest, FailedWriteLeavesTheEarlierTargetAsItWasAndNoTemporary) {
    const std::string source = folder_ / "source.txt";
    const std::string target = folder_ / "target.txt";
    WriteFile(source, "0123456789");
    // A file layer with the real read and the limited write. It stays alive for the whole loop
    // because SetFileRuntime is given its address.
    const FileRuntime limited{::read, LimitedWrite};
    // Both the append path and the copy path run, each against a freshly written target.
    for (bool append : {true, false}) {
        WriteFile(target, "earlier content");
        gWriteAllowance = 4;  // the first piece goes through, the second fails
        // Installed just before the call and reset to nullptr right after it, so only the copy
        // goes through the limited writes.
        SetFileRuntime(&limited);
        bool same = false;
        char buffer[4];
        const int16_t result =
            vespren::CopyOrAppendFile(source.c_str(), target.c_str(), &same, append, buffer, sizeof buffer);
        SetFileRuntime(nullptr);
        EXPECT_EQ(result, kFileWriteFailed);
        // A copy that fails never takes away what an earlier delivery put there.
        EXPECT_EQ(ReadFile(target), "earlier content") << (append ? "append" : "copy");
        std::vector<std::string> names;
        // Only source.txt and target.txt may remain; a temporary file left by the failed copy
        // would make the count 3.
        for (const auto& entry : fs::directory_iterator(folder_.path())) names.push_back(entry.path().filename());
        EXPECT_EQ(names.size(), 2u) << "no temporary is left beside the target";
    }
}

// A null buffer with size 0 still copies all 5000 bytes. The LiveBlocks count returning to its
// earlier value shows that any block taken for the copy is freed.
TEST_F(WorkFilesTest, CopyWithoutABufferTakesALargeOne) {
    const std::string source = folder_ / "source.txt";
    const std::string target = folder_ / "target.txt";
    WriteFile(source, std::string(5000, 'x'));
    const int32_t blocks = LiveBlocks();
    bool same = false;
    EXPECT_EQ(vespren::CopyFileTo(source.c_str(), target.c_str(), &same, nullptr, 0), 0);
    EXPECT_EQ(ReadFile(target), std::string(5000, 'x'));
    EXPECT_EQ(LiveBlocks(), blocks);
}

// --- Finding a text and the line end -------------------------------------------

struct FindCase {
    const char* name;
    std::string content;
    const char* text;
    // Size of the read buffer given to FindTextInFile; small sizes force several reads over the
    // file.
    int32_t bufferSize;
    bool found;  // when found, at the text's first offset in the content
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindTextTest : public WorkFilesTest, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindTextTest, FindsCompleteLinesOnly) {
    const FindCase& c = GetParam();
    const std::string file = folder_ / "job.vps";
    WriteFile(file, c.content);
    std::vector<char> buffer(static_cast<size_t>(c.bufferSize));
    // The expected value is the offset of the text's first byte, or -1. For "Output Time" in
    // kLines it is 25: lines of 10 and 12 bytes, then "%% ".
    const int32_t expected = c.found ? static_cast<int32_t>(c.content.find(c.text)) : -1;
    // PString turns the C text into the counted form FindTextInFile takes.
    EXPECT_EQ(vespren::FindTextInFile(file.c_str(), PString(c.text).data(), buffer.data(), c.bufferSize), expected);
}

// The last line has no line end, so any text in it counts as not found.
const std::string kLines = "%!VPS-1.5\n%%Creator x\n%% Output Time\n%%Pages 3\nlast line";

// The CrLfFile and CrFile cases show that CR LF and a lone CR end lines just as LF does.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindTextTest,
    ::testing::Values(FindCase{"InFirstRead", kLines, "%!VPS", 64, true},
                      // A 16-byte buffer ends inside "%% Output Time": the partial line is carried.
                      FindCase{"AcrossReadBoundary", kLines, "Output Time", 16, true},
                      FindCase{"InLaterRead", kLines, "%%Pages 3", 16, true},
                      FindCase{"AfterLastLineEnd", kLines, "last line", 64, false},
                      FindCase{"Absent", kLines, "%%Missing", 16, false},
                      FindCase{"CrLfFile", "a\r\nbb\r\n%% Output Time\r\nz\r\n", "Output", 12, true},
                      FindCase{"CrFile", "a\rbb\r%% Output Time\rz\r", "Time", 20, true},
                      FindCase{"NoLineEnd", "%% Output Time", "Output", 64, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be opened reads as not found (-1), not as an error code.
TEST_F(WorkFilesTest, FindTextInAMissingFileIsNotFound) {
    char buffer[64];
    EXPECT_EQ(vespren::FindTextInFile((folder_ / "none").c_str(), PString("x").data(), buffer, sizeof buffer), -1);
}

struct LineEndCase {
    const char* name;
    std::string content;
    // The line end the call is expected to report, as text; empty when there is none.
    const char* lineEnd;
    // 0 when a line end is found, -1 when there is none.
    int16_t result;
};

void PrintTo(const LineEndCase& c, std::ostream* os) { *os << c.name; }

class LineEndTest : public WorkFilesTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(LineEndTest, ReportsTheFirstLineEnd) {
    const LineEndCase& c = GetParam();
    const std::string file = folder_ / "lines.txt";
    WriteFile(file, c.content);
    // Prefilled with length 9 and one byte, so a call that finds no line end must still set the
    // length to 0, as the None and Empty cases expect.
    uint8_t lineEnd[kPStringFieldSize] = {9, 'x'};
    EXPECT_EQ(vespren::DetectLineEnd(file.c_str(), lineEnd), c.result);
    EXPECT_EQ(PStrView(lineEnd), c.lineEnd);
}

// The first line end decides: "ab\ncd\r\n" gives LF even though CR LF comes later. A CR at the
// very end of the file counts as a lone CR.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineEndTest,
    ::testing::Values(LineEndCase{"Lf", "ab\ncd\r\n", "\n", 0}, LineEndCase{"CrLf", "ab\r\ncd\n", "\r\n", 0},
                      LineEndCase{"Cr", "ab\rcd\n", "\r", 0},
                      // The CR is the piece's last byte: the LF comes from one more read.
                      LineEndCase{"CrLfAcrossPieces", std::string(1023, 'a') + "\r\nb", "\r\n", 0},
                      LineEndCase{"CrAtEnd", "abc\r", "\r", 0}, LineEndCase{"None", "abc", "", -1},
                      LineEndCase{"Empty", "", "", -1}),
    [](const auto& info) { return std::string(info.param.name); });

// An open failure gives kFileOpenFailed rather than -1, and the line end field, zeroed beforehand,
// must stay empty.
TEST_F(WorkFilesTest, LineEndOfAMissingFileIsTheOpenFailure) {
    uint8_t lineEnd[kPStringFieldSize] = {};
    EXPECT_EQ(vespren::DetectLineEnd((folder_ / "none").c_str(), lineEnd), kFileOpenFailed);
    EXPECT_EQ(lineEnd[0], 0);
}

// --- Job tables --------------------------------------------------------------------

PathBlock NewPath(const std::string& path) {
    // The new block passes to whatever it is stored in. Here the tables take each one, and the
    // LiveBlocks check in the table test shows their releases free them.
    PathBlock block = nullptr;
    SetPath(&block, path.c_str());
    return block;
}

TEST_F(WorkFilesTest, TableReleasesDeleteOnlyTheDriversOwnFiles) {
    const int32_t blocks = LiveBlocks();
    // Runs first without and then with file deletion; the five files are written again on each
    // pass.
    for (bool deleteFiles : {false, true}) {
        const std::string pictureSource = folder_ / "Photo.EPS";
        const std::string pictureElement = folder_ / "Job1_P1.eps";
        const std::string runElement = folder_ / "Job1_O2.eps";
        const std::string placedPicture = folder_ / "Job1_P3.eps";
        const std::string ownElement = folder_ / "photo.eps";  // the source's path in another case
        for (const std::string& f : {pictureSource, pictureElement, runElement, placedPicture, ownElement})
            WriteFile(f, "x");

        // A picture used as its own element file (the same path in another case)
        // and a picture with an element file of its own.
        vespren::Pictures().entries.push_back(
            {.sourcePath = NewPath(pictureSource), .elementPath = NewPath(ownElement), .useCount = 2});
        // The second picture has a source, an element and a third path. Only its element file,
        // Job1_P1.eps, goes when files are deleted.
        vespren::Pictures().entries.push_back(
            {.sourcePath = NewPath(folder_ / "other.tif"),
             .elementPath = NewPath(pictureElement),
             .thirdPath = NewPath(folder_ / "third"),
             .useCount = 1});
        // The two element entries differ in their second field, -1 and 1. Only the first one's
        // file is deleted by the element release.
        vespren::Elements().entries.push_back({0, -1, NewPath(runElement), 0, 0});
        vespren::Elements().entries.push_back({0, 1, NewPath(placedPicture), 0, 0});
        // A named page entry, which ReleasePageTable must empty along with the other tables.
        vespren::Pages().entries.push_back({});
        vespren::Pages().entries.back().pageName = host::PMString("Page 1");

        // Every use count must drop to 0, including the first picture's 2.
        vespren::ResetPictureUseCounts();
        for (const vespren::PictureEntry& p : vespren::Pictures().entries) EXPECT_EQ(p.useCount, 0);

        // Released in the order elements, pictures, pages; afterwards all three counts are 0.
        vespren::ReleaseElementTable(deleteFiles);
        vespren::ReleasePictureTable(deleteFiles);
        vespren::ReleasePageTable();
        EXPECT_EQ(vespren::Elements().Count(), 0);
        EXPECT_EQ(vespren::Pictures().Count(), 0);
        EXPECT_EQ(vespren::Pages().Count(), 0);
        // The picture source and the file at its element path are never deleted, whatever
        // deleteFiles says.
        EXPECT_TRUE(fs::exists(pictureSource));
        EXPECT_TRUE(fs::exists(ownElement));
        EXPECT_EQ(fs::exists(runElement), !deleteFiles);
        EXPECT_EQ(fs::exists(pictureElement), !deleteFiles);
        // A placement of a picture element goes with the picture table, not here.
        EXPECT_TRUE(fs::exists(placedPicture));
        // Every path block made by NewPath has been freed on both passes.
        EXPECT_EQ(LiveBlocks(), blocks);
    }
}

// --- Font list, folders, job file location -------------------------------------------

TEST_F(WorkFilesTest, FontEntriesNameTheFilesInTheElementFolder) {
    vespren::DriverJob& job = vespren::Job();
    SetPath(&job.elementFolder, folder_.path().c_str());
    const char* fonts[][2] = {{"Minion Pro", "MinionPro.otf"}, {"Myriad", "Myriad.pfb"}};
    // link points at the field that receives the next node: first the list head, then each node's
    // link field.
    void** link = &job.fontListHead;
    for (const auto& font : fonts) {
        // Each node is built by hand. The display name goes at byte 4, the file name at byte 68
        // and the next node's address at byte 136. The memset leaves the last node's link null,
        // which ends the list.
        auto* node = static_cast<uint8_t*>(AllocBlock(144));
        std::memset(node, 0, 144);
        std::strcpy(reinterpret_cast<char*>(node + 4), font[0]);
        std::strcpy(reinterpret_cast<char*>(node + 68), font[1]);
        *link = node;
        link = reinterpret_cast<void**>(node + 136);
        // The count follows the nodes linked so far; index 2 below is one past it.
        ++job.fontCount;
    }
    for (int32_t i = 0; i < 2; ++i) {
        uint8_t name[kPStringFieldSize] = {};
        PathOwner file;
        // The name comes back as a counted string. The file comes back as a full path: the element
        // folder joined with the node's file name.
        ASSERT_TRUE(vespren::GetFontEntry(i, name, file.holder()));
        EXPECT_EQ(PStrView(name), fonts[i][0]);
        EXPECT_EQ(std::string(file.c_str()), folder_ / fonts[i][1]);
    }
    // Indexes past the end and below 0 return false, even with null outputs.
    EXPECT_FALSE(vespren::GetFontEntry(2, nullptr, nullptr));
    EXPECT_FALSE(vespren::GetFontEntry(-1, nullptr, nullptr));
    // Frees the two hand-built nodes.
    vespren::FreeFontList(job, false);
}

TEST_F(WorkFilesTest, UseWorkFolderTakesTheMergePlugInsFolder) {
    PathOwner path;
    SetPath(path.holder(), "/somewhere/else");
    // Whatever path it is given, UseWorkFolder returns 0 and replaces the path with the merge
    // plug-ins' work folder.
    EXPECT_EQ(vespren::UseWorkFolder(path.holder()), 0);
    ASSERT_NE(path.c_str(), nullptr);
    EXPECT_EQ(std::string(path.c_str()), Merge().WorkFolder());
}

TEST_F(WorkFilesTest, DocumentFolderWithoutADocumentKeepsThePath) {
    PathOwner path;
    SetPath(path.holder(), "/kept");
    // With no document open, the path is left as it was given.
    vespren::DocumentFolder(path.holder());
    EXPECT_STREQ(path.c_str(), "/kept");
}

TEST_F(WorkFilesTest, OnlyAJobWithoutDialogsChoosesItsLocationAlone) {
    struct Case {
        uint8_t automated, showDialogs;
        bool chosen;
    };
    // Only an automated job without dialogs chooses, returning true. The path stays unchanged in
    // all three cases.
    for (const Case& c : {Case{1, 0, true}, Case{1, 1, false}, Case{0, 0, false}}) {
        vespren::Job().automated = c.automated;
        vespren::Job().showDialogs = c.showDialogs;
        PathOwner path;
        SetPath(path.holder(), "/jobs/Catalog");
        // A server host has no save dialog: an interactive job cannot choose.
        EXPECT_EQ(vespren::ChooseJobFileLocation(path.holder()), c.chosen);
        EXPECT_STREQ(path.c_str(), "/jobs/Catalog");
    }
}

}  // namespace
