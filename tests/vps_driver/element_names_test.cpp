// Element file names and the job-name and file-name filters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/path_block.h"
#include "common/pstring.h"
#include "driver_fixture.h"
#include "job/driver_job.h"
#include "job/job_tables.h"
#include "settings/driver_settings.h"
#include "work_files/element_names.h"
#include "host/pm_string.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string kE = "\xC3\xA9";  // é, two bytes

std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

struct NameCase {
    const char* name;
    std::string jobName;
    uint32_t stamp;
    uint32_t counter;
    int32_t kind;
    bool pdf;
    bool zip;
    std::string expected;
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ElementFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(ElementFileNameTest, Builds) {
    const NameCase& c = GetParam();
    uint8_t jobName[kPStringFieldSize] = {};
    vespren::StoreJobName(jobName, c.jobName);
    const std::string name = vespren::ElementFileName(jobName, c.stamp, c.counter, c.kind, c.pdf, c.zip);
    EXPECT_EQ(name, c.expected);
    EXPECT_TRUE(host::IsValidUtf8(name));
}

const std::string k40 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";

INSTANTIATE_TEST_SUITE_P(
    Cases, ElementFileNameTest,
    ::testing::Values(
        NameCase{"Picture", "Catalog", 0x5f3a2b10, 7, vespren::kPictureElement, false, false,
                 "Catalog5f3a2b10_P7.eps"},
        NameCase{"Run", "Catalog", 0x5f3a2b10, 7, vespren::kRunElement, false, false, "Catalog5f3a2b10_O7.eps"},
        NameCase{"Plain", "Catalog", 0x5f3a2b10, 7, vespren::kPlainElement, true, false, "Catalog5f3a2b107.pdf"},
        NameCase{"StampWithoutLeadingZeros", "Job", 0xa, 1, vespren::kPictureElement, false, false, "Joba_P1.eps"},
        // 31 - 4 - 3 - 2 = 22 characters of a 40-character name.
        NameCase{"CutToTheBudget", k40, 0x5f3a2b10, 123, vespren::kPictureElement, false, false,
                 k40.substr(0, 22) + "5f3a2b10_P123.eps"},
        NameCase{"PlainKeepsTwoMore", k40, 1, 123, vespren::kPlainElement, false, false, k40.substr(0, 24) + "1123.eps"},
        // A budget of 23 bytes falls inside the twelfth é: eleven stay whole.
        NameCase{"CutOnACharacterBoundary", Repeat(kE, 20), 0xff, 12, vespren::kPictureElement, false, false,
                 Repeat(kE, 11) + "ff_P12.eps"},
        NameCase{"EvenBudget", Repeat(kE, 20), 0xff, 7, vespren::kPictureElement, false, false,
                 Repeat(kE, 12) + "ff_P7.eps"},
        NameCase{"ZipNamesAreAscii", "Caf" + kE + "\xE2\x82\xAC", 0xff, 1, vespren::kPictureElement, false, true,
                 "Caf__ff_P1.eps"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StoreJobNameTest, CutsOnACharacterBoundary) {
    uint8_t jobName[kPStringFieldSize] = {};
    vespren::StoreJobName(jobName, Repeat(kE, 200));  // 400 bytes
    EXPECT_EQ(jobName[0], 254);
    EXPECT_TRUE(host::IsValidUtf8(std::string(PStrView(jobName))));
    vespren::StoreJobName(jobName, "Catalog");
    EXPECT_EQ(PStrView(jobName), "Catalog");
}

class MakeElementFileNameTest : public vesprentest::DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        vespren::Job().jobStamp = 0x5f3a2b10;
        vespren::StoreJobName(vespren::Job().jobName, "Catalog");
        SetPath(&vespren::Job().baseFolder, folder_.path().c_str());
        vespren::ResetElementFileCounter();
    }
    void TearDown() override {
        FreePath(&vespren::Job().baseFolder);
        vespren::Settings().vps.createZipContainer = 0;
        DriverTest::TearDown();
    }
    vdptest::TempFolder folder_;
};

TEST_F(MakeElementFileNameTest, NamesUniqueFilesInTheJobsFolder) {
    std::ofstream(folder_ / "Catalog5f3a2b10_P1.eps") << "stale";
    PathOwner path;
    ASSERT_EQ(vespren::MakeElementFileName(path.holder(), vespren::kPictureElement), 0);
    EXPECT_EQ(std::string(path.c_str()), folder_ / "Catalog5f3a2b10_P1.eps");
    EXPECT_FALSE(fs::exists(path.c_str()));  // a stale file of that name is gone
    ASSERT_EQ(vespren::MakeElementFileName(path.holder(), vespren::kRunElement), 0);
    EXPECT_EQ(std::string(path.c_str()), folder_ / "Catalog5f3a2b10_O2.eps");
    EXPECT_EQ(vespren::ElementFileCounter(), 3u);
    vespren::ResetElementFileCounter();
    EXPECT_EQ(vespren::ElementFileCounter(), 1u);
}

// The folder is read once for names of the job's stamp; a stale file at a
// later name is still found and cleared when that name comes.
TEST_F(MakeElementFileNameTest, AStaleFileAtALaterNameIsClearedWhenItsTurnComes) {
    std::ofstream(folder_ / "Catalog5f3a2b10_O3.eps") << "stale";
    std::ofstream(folder_ / "Catalog_O3.eps") << "another job's";
    PathOwner path;
    for (int i = 0; i < 2; ++i) ASSERT_EQ(vespren::MakeElementFileName(path.holder(), vespren::kRunElement), 0);
    EXPECT_TRUE(fs::exists(folder_ / "Catalog5f3a2b10_O3.eps"));
    ASSERT_EQ(vespren::MakeElementFileName(path.holder(), vespren::kRunElement), 0);
    EXPECT_EQ(std::string(path.c_str()), folder_ / "Catalog5f3a2b10_O3.eps");
    EXPECT_FALSE(fs::exists(path.c_str()));
    EXPECT_TRUE(vespren::TakeClearedElementName(path.c_str()));
    EXPECT_TRUE(fs::exists(folder_ / "Catalog_O3.eps"));
}

TEST_F(MakeElementFileNameTest, ElementsApartGoToTheWorkFolderAsPdf) {
    vespren::Job().separateElementFolder = 1;
    vespren::Job().pdfElements = 1;
    vespren::Settings().vps.createZipContainer = 1;
    vespren::StoreJobName(vespren::Job().jobName, "Caf" + kE);
    PathOwner path;
    ASSERT_EQ(vespren::MakeElementFileName(path.holder(), vespren::kPictureElement), 0);
    const std::string workFolder = Merge().WorkFolder();
    EXPECT_EQ(std::string(path.c_str()), workFolder + (workFolder.back() == '/' ? "" : "/") + "Caf_5f3a2b10_P1.pdf");
}

// Element files the job made are its own and go with one call, even when
// marked read-only (a copy of a read-only ready run file is); a file that was
// already at the element's name, or that a placement names without the name
// having been made for it, is a user's file and keeps its read-only mark's
// protection.
struct ElementReleaseCase {
    const char* name;
    bool named;           // the path comes from MakeElementFileName, else it is added as it is
    bool fileBefore;      // a read-only file stands at the path before it is named
    bool madeReadOnly;    // the file at the path is marked read-only when the entry is released
    bool kept;
};
void PrintTo(const ElementReleaseCase& c, std::ostream* os) { *os << c.name; }

class ElementReleaseTest : public MakeElementFileNameTest,
                           public ::testing::WithParamInterface<ElementReleaseCase> {
protected:
    void TearDown() override {
        vespren::ReleaseElementTable(false);
        vespren::ResetElementFileCounter();
        MakeElementFileNameTest::TearDown();
    }
};

void WriteFile(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

void MarkReadOnly(const std::string& path) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
}

TEST_P(ElementReleaseTest, DeletesTheJobsOwnFilesAndKeepsAUsersReadOnlyFile) {
    const ElementReleaseCase& c = GetParam();
    const std::string path = folder_ / "Catalog5f3a2b10_O1.eps";
    if (c.fileBefore) {
        WriteFile(path, "user");
        MarkReadOnly(path);
    }
    PathOwner element;
    if (c.named) {
        ASSERT_EQ(vespren::MakeElementFileName(element.holder(), vespren::kRunElement), 0);
        ASSERT_STREQ(element.c_str(), path.c_str());
        // The export's part: the file made at the name (a read-only mark is
        // not replaced, as the host's export leaves it).
        if (!c.fileBefore) WriteFile(path, "element");
    } else {
        SetPath(element.holder(), path.c_str());
        WriteFile(path, "user");
    }
    if (c.madeReadOnly) MarkReadOnly(path);
    ASSERT_TRUE(vespren::AddElementEntryTaking(0, element.holder(), -1, nullptr, 0, 0));

    vespren::ReleaseElementTable(true);
    EXPECT_EQ(fs::exists(path), c.kept);
    EXPECT_EQ(vespren::Elements().Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ElementReleaseTest,
    ::testing::Values(ElementReleaseCase{"JobsElement", true, false, false, false},
                      ElementReleaseCase{"JobsElementMarkedReadOnly", true, false, true, false},
                      ElementReleaseCase{"UsersReadOnlyFileAtTheName", true, true, true, true},
                      ElementReleaseCase{"UsersFileNamedAsItIs", false, false, false, false},
                      ElementReleaseCase{"UsersReadOnlyFileNamedAsItIs", false, false, true, true}),
    [](const ::testing::TestParamInfo<ElementReleaseCase>& info) { return std::string(info.param.name); });

// --- Filters ----------------------------------------------------------------------

struct FilterCase {
    std::string in;
    std::string out;
};

TEST(FilterJobNameCharsTest, Table) {
    const FilterCase cases[] = {
        {"a.b c", "a-b_c"},
        {"!\"%&'*/:<>?\\^|~", "_______________"},
        {"\x01\x1f\x7f#-_", "__\x7f#-_"},
        {"Caf" + kE, "Caf" + kE},
        {"", ""},
    };
    for (const FilterCase& c : cases) {
        uint8_t name[kPStringFieldSize] = {};
        PStrFromCStr(name, c.in.c_str());
        vespren::FilterJobNameChars(name);
        EXPECT_EQ(PStrView(name), c.out) << c.in;
    }
}

// A byte of 0x80 or more anywhere - in a whole eight-byte word or in the
// bytes after the last one - makes a text not plain ASCII.
TEST(IsAsciiTextTest, EveryPlaceOfANonAsciiByte) {
    EXPECT_TRUE(vespren::IsAsciiText(""));
    EXPECT_TRUE(vespren::IsAsciiText("\x7f"));
    for (size_t length = 1; length <= 19; ++length) {
        const std::string plain(length, '~');
        EXPECT_TRUE(vespren::IsAsciiText(plain)) << length;
        for (size_t at = 0; at < length; ++at) {
            std::string text = plain;
            text[at] = '\x80';
            EXPECT_FALSE(vespren::IsAsciiText(text)) << length << " " << at;
            text[at] = '\xff';
            EXPECT_FALSE(vespren::IsAsciiText(text)) << length << " " << at;
        }
    }
    EXPECT_FALSE(vespren::IsAsciiText("/work/folder/Caf" + kE + "/element.eps"));
}

TEST_F(MakeElementFileNameTest, CleanJobFileNameTable) {
    const FilterCase cases[] = {
        {"  ..a:b..  ", "__a_b__"},
        {"\t Page 1 \r\n", "Page 1"},
        {"<>:\"/\\|?*", "_________"},
        {"a.b.c", "a.b.c"},
        {"...", "___"},
        {"   ", ""},
        {" " + kE + ".", kE + "_"},
    };
    for (const FilterCase& c : cases) {
        PathOwner name;
        SetPath(name.holder(), c.in.c_str());
        vespren::CleanJobFileName(name.holder());
        EXPECT_EQ(std::string(name.c_str()), c.out) << c.in;
    }
    PathOwner none;
    vespren::CleanJobFileName(none.holder());
    EXPECT_EQ(none.c_str(), nullptr);
    vespren::CleanJobFileName(nullptr);
}

}  // namespace
