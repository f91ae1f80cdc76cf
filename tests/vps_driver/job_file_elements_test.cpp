// The body of the job file: shared and local definitions, booklets, pages,
// skip wrapping, placements, inline copies and external references, each
// stream read back by the independent reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "job/driver_job.h"
#include "job/job_tables.h"
#include "job_file/job_file.h"
#include "job_file_fixture.h"
#include "settings/driver_settings.h"
#include "support/python_check.h"

namespace vesprentest {
namespace {

using Lines = std::vector<std::string>;

// The stream's body: the lines after the page size line, for external
// elements (no inline bytes to step over).
Lines BodyLines(const std::string& stream) {
    Lines lines;
    // An empty list comes back when the page-size line is absent.
    size_t start = stream.find("setpagedevice\n");
    if (start == std::string::npos) return lines;
    // 14 is the length of "setpagedevice\n", so reading starts on the line after it.
    start += 14;
    while (start < stream.size()) {
        const size_t end = stream.find('\n', start);
        // Each line is cut at its line end, and the line end is dropped.
        lines.push_back(stream.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// Gives the body tests their own fixture name on top of JobFileTest.
class JobFileBodyTest : public JobFileTest {};

TEST_F(JobFileBodyTest, SharedAndLocalElementsOfTheExample) {
    // Elements stay external, so the stream names their files with /F instead of copying their
    // bytes.
    SetInline(false);
    const std::string shared = Element("S.eps", "%!PS shared\n");
    const std::string local = Element("L.eps", "%!PS local\n");
    // The picture makes S.eps a shared element, defined once before the first booklet and placed
    // on both pages.
    const int32_t picture = Picture(shared, 2);
    const int32_t page = Page(0, 7, 0);
    Place(page, shared, picture);
    // Page -1 means no page entry, so the local element is defined and placed on the page before
    // it.
    Place(-1, local);
    const int32_t second = Page(1, 8, 1);
    Place(second, shared, picture);

    const std::vector<std::string> files = Produce();
    ASSERT_EQ(files.size(), 1u);
    // The reader is pointed at the folder that holds the external element files.
    const ReaderResult read = ReadStream(files[0], {"--external-dir", folder_.path()});
    ASSERT_TRUE(read.ok()) << read.output;
    // Box: 9 + 9 + 432 by 9 + 9 + 288; position: (612 - 450) / 2, (792 - 306) / 2.
    const Lines expected{"/S <<",
                         "/BBox [0 0 450 306]",
                         "/F (S.eps)",
                         ">> defineelement",
                         "endelement",
                         "%% Document 1 of 3, Records 1 to 1",
                         "1 startbooklet",
                         "%%Page: 1",
                         "81 243 /S placeelement",
                         "/L <<",
                         "/BBox [0 0 450 306]",
                         "/F (L.eps)",
                         "/Type /Local",
                         ">> defineelement",
                         "endelement",
                         "81 243 /L placeelement",
                         "showpage",
                         "%%EndPage",
                         "endbooklet",
                         "%% Document 2 of 3, Records 1 to 1",
                         "2 startbooklet",
                         "%%Page: 2",
                         "81 243 /S placeelement",
                         "showpage",
                         "%%EndPage",
                         "endbooklet"};
    EXPECT_EQ(BodyLines(ReadFileBytes(files[0])), expected);
}

// --- Booklets, pages and names as a table ------------------------------------

struct BodyCase {
    const char* name;
    // fill builds a case's pages and placements through the fixture, and expected is the body the
    // stream must hold.
    void (*fill)(JobFileTest& t, const std::string& element);
    Lines expected;
};

void PrintTo(const BodyCase& c, std::ostream* out) { *out << c.name; }

class BodyTableTest : public JobFileBodyTest, public ::testing::WithParamInterface<BodyCase> {
public:
    // Gives the table's fill functions the fixture's helpers.
    static int32_t PageOf(JobFileTest& t, int32_t booklet, int32_t key, int32_t number, uint8_t pageSkipped = 0,
                          uint8_t bookletSkipped = 0) {
        // Every table page gets 4 and 6 as its last two arguments, which show in each booklet
        // comment as "Records 4 to 6", unlike the example's default of 1 to 1.
        return static_cast<BodyTableTest&>(t).Page(booklet, key, number, pageSkipped, bookletSkipped, 4, 6);
    }
    static void PlaceOn(JobFileTest& t, int32_t page, const std::string& path) {
        // The cast holds because t is always the running parameterised test, handed in by
        // WritesTheBody.
        static_cast<BodyTableTest&>(t).Place(page, path);
    }
    static std::string ElementOf(JobFileTest& t, const std::string& name) {
        return static_cast<BodyTableTest&>(t).Element(name, "%!PS\n");
    }
    void TestBody() override {}
};

// One local element as its definition and placement.
Lines LocalE(const std::string& name = "E") {
    // Uses the same box and centred position as the example above, since the table keeps the
    // default page and paper sizes.
    return {"/" + name + " <<", "/BBox [0 0 450 306]", "/F (" + name + ".eps)", "/Type /Local", ">> defineelement",
            "endelement", "81 243 /" + name + " placeelement"};
}

Lines Join(std::initializer_list<Lines> parts) {
    // Appends the parts in the order given.
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// A skipped booklet or page opens with a comment and a SubFileDecode filter line, which discards
// the stream up to the marker line written after its close.
const Lines kBookletSkipOpen{"%% The following booklet was skipped by Tallowgrain due to an error condition",
                             "currentfile 1 (%%KVN_TALLOWGRAIN_BOOKLET_SKIP) /SubFileDecode filter flushfile"};
const Lines kPageSkipOpen{"%% The following page was skipped by Tallowgrain due to an error condition",
                          "currentfile 1 (%%KVN_TALLOWGRAIN_PAGE_SKIP) /SubFileDecode filter flushfile"};
const Lines kPageClose{"showpage", "%%EndPage"};

TEST_P(BodyTableTest, WritesTheBody) {
    SetInline(false);
    // E.eps is made for every case, including the cases whose fill ignores it.
    const std::string element = Element("E.eps", "%!PS\n");
    GetParam().fill(*this, element);
    const std::vector<std::string> files = Produce();
    ASSERT_EQ(files.size(), 1u);
    const ReaderResult read = ReadStream(files[0], {"--external-dir", folder_.path()});
    ASSERT_TRUE(read.ok()) << read.output;
    EXPECT_EQ(BodyLines(ReadFileBytes(files[0])), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BodyTableTest,
    ::testing::Values(
        // A new booklet closes the page and the booklet even when its first
        // page has the same key.
        BodyCase{"BookletChangeWithEqualPageKey",
                 [](JobFileTest& t, const std::string& e) {
                     // Both pages use key 5, so the change from booklet 0 to 1 alone closes page 1
                     // and booklet 1.
                     BodyTableTest::PlaceOn(t, BodyTableTest::PageOf(t, 0, 5, 0), e);
                     BodyTableTest::PlaceOn(t, BodyTableTest::PageOf(t, 1, 5, 1), BodyTableTest::ElementOf(t, "E2.eps"));
                 },
                 Join({{"%% Document 1 of 3, Records 4 to 6", "1 startbooklet", "%%Page: 1"}, LocalE(), kPageClose,
                       {"endbooklet", "%% Document 2 of 3, Records 4 to 6", "2 startbooklet", "%%Page: 2"},
                       LocalE("E2"), kPageClose, {"endbooklet"}})},
        BodyCase{"TwoPagesOfOneBooklet",
                 [](JobFileTest& t, const std::string& e) {
                     BodyTableTest::PlaceOn(t, BodyTableTest::PageOf(t, 0, 5, 0), e);
                     // Same booklet with different keys: the page closes but the booklet stays
                     // open.
                     BodyTableTest::PlaceOn(t, BodyTableTest::PageOf(t, 0, 6, 1), BodyTableTest::ElementOf(t, "E2.eps"));
                 },
                 Join({{"%% Document 1 of 3, Records 4 to 6", "1 startbooklet", "%%Page: 1"}, LocalE(), kPageClose,
                       {"%%Page: 2"}, LocalE("E2"), kPageClose, {"endbooklet"}})},
        BodyCase{"SkippedPage",
                 [](JobFileTest& t, const std::string& e) {
                     // pageSkipped 1 puts the page's skip opening before its "%%Page" line and its
                     // closing marker after "%%EndPage", still inside the booklet.
                     BodyTableTest::PlaceOn(t, BodyTableTest::PageOf(t, 0, 5, 0, 1), e);
                 },
                 Join({{"%% Document 1 of 3, Records 4 to 6", "1 startbooklet"}, kPageSkipOpen, {"%%Page: 1"},
                       LocalE(), kPageClose, {"%%KVN_TALLOWGRAIN_PAGE_SKIP", "endbooklet"}})},
        BodyCase{"SkippedBooklet",
                 [](JobFileTest& t, const std::string& e) {
                     // bookletSkipped 1 wraps the whole booklet, its Document comment included.
                     BodyTableTest::PlaceOn(t, BodyTableTest::PageOf(t, 0, 5, 0, 0, 1), e);
                 },
                 Join({kBookletSkipOpen, {"%% Document 1 of 3, Records 4 to 6", "1 startbooklet", "%%Page: 1"},
                       LocalE(), kPageClose, {"endbooklet", "%%KVN_TALLOWGRAIN_BOOKLET_SKIP"}})},
        BodyCase{"SkippedPageInSkippedBooklet",
                 [](JobFileTest& t, const std::string& e) {
                     // Both flags on the first page nest the page's wrapping inside the booklet's,
                     // and the second booklet is written normally.
                     BodyTableTest::PlaceOn(t, BodyTableTest::PageOf(t, 0, 5, 0, 1, 1), e);
                     BodyTableTest::PlaceOn(t, BodyTableTest::PageOf(t, 1, 6, 1), BodyTableTest::ElementOf(t, "E2.eps"));
                 },
                 Join({kBookletSkipOpen, {"%% Document 1 of 3, Records 4 to 6", "1 startbooklet"}, kPageSkipOpen,
                       {"%%Page: 1"}, LocalE(), kPageClose,
                       {"%%KVN_TALLOWGRAIN_PAGE_SKIP", "endbooklet", "%%KVN_TALLOWGRAIN_BOOKLET_SKIP",
                        "%% Document 2 of 3, Records 4 to 6", "2 startbooklet", "%%Page: 2"},
                       LocalE("E2"), kPageClose, {"endbooklet"}})},
        // A page with nothing placed on it is still a page of its booklet:
        // before the first placement, between two, and after the last.
        BodyCase{"PagesWithNothingPlaced",
                 [](JobFileTest& t, const std::string& e) {
                     // Pages 0, 2, 3 and 5 have no placement, yet each still opens and closes in
                     // its booklet.
                     BodyTableTest::PageOf(t, 0, 4, 0);
                     BodyTableTest::PlaceOn(t, BodyTableTest::PageOf(t, 0, 5, 1), e);
                     BodyTableTest::PageOf(t, 0, 6, 2);
                     BodyTableTest::PageOf(t, 1, 7, 3);
                     BodyTableTest::PlaceOn(t, BodyTableTest::PageOf(t, 1, 8, 4), BodyTableTest::ElementOf(t, "E2.eps"));
                     BodyTableTest::PageOf(t, 2, 9, 5);
                 },
                 Join({{"%% Document 1 of 3, Records 4 to 6", "1 startbooklet", "%%Page: 1"}, kPageClose,
                       {"%%Page: 2"}, LocalE(), kPageClose, {"%%Page: 3"}, kPageClose,
                       {"endbooklet", "%% Document 2 of 3, Records 4 to 6", "2 startbooklet", "%%Page: 4"},
                       kPageClose, {"%%Page: 5"}, LocalE("E2"), kPageClose,
                       {"endbooklet", "%% Document 3 of 3, Records 4 to 6", "3 startbooklet", "%%Page: 6"},
                       kPageClose, {"endbooklet"}})},
        // 543 may answer a page key of -1; the page still opens and closes.
        BodyCase{"PageKeyMinusOne",
                 [](JobFileTest& t, const std::string& e) {
                     // Booklet -1 is written as "Document 0" and "0 startbooklet", so the number
                     // written is one more than the booklet index: 0 gives 1, 1 gives 2, and -1
                     // gives 0.
                     BodyTableTest::PlaceOn(t, BodyTableTest::PageOf(t, 0, -1, 0), e);
                     BodyTableTest::PlaceOn(t, BodyTableTest::PageOf(t, -1, -1, 1), BodyTableTest::ElementOf(t, "E2.eps"));
                 },
                 Join({{"%% Document 1 of 3, Records 4 to 6", "1 startbooklet", "%%Page: 1"}, LocalE(), kPageClose,
                       {"endbooklet", "%% Document 0 of 3, Records 4 to 6", "0 startbooklet", "%%Page: 2"},
                       LocalE("E2"), kPageClose, {"endbooklet"}})},
        // A placement without a page entry stays on the page before it.
        BodyCase{"PlacementWithoutPageEntry",
                 [](JobFileTest& t, const std::string& e) {
                     BodyTableTest::PlaceOn(t, BodyTableTest::PageOf(t, 0, 5, 0), e);
                     // Page -1 keeps F on page 1, after E and before the page closes.
                     BodyTableTest::PlaceOn(t, -1, BodyTableTest::ElementOf(t, "F.eps"));
                 },
                 Join({{"%% Document 1 of 3, Records 4 to 6", "1 startbooklet", "%%Page: 1"}, LocalE(),
                       {"/F <<", "/BBox [0 0 450 306]", "/F (F.eps)", "/Type /Local", ">> defineelement",
                        "endelement", "81 243 /F placeelement"},
                       kPageClose, {"endbooklet"}})},
        // Only an exact lower-case ".eps", ".pdf" or ".ps" is cut.
        BodyCase{"ElementNamesFromFileNames",
                 [](JobFileTest& t, const std::string&) {
                     const int32_t page = BodyTableTest::PageOf(t, 0, 5, 0);
                     // pic.EPS keeps its upper-case extension in the name, while run3.pdf and
                     // art.ps lose theirs.
                     BodyTableTest::PlaceOn(t, page, BodyTableTest::ElementOf(t, "pic.EPS"));
                     BodyTableTest::PlaceOn(t, page, BodyTableTest::ElementOf(t, "run3.pdf"));
                     BodyTableTest::PlaceOn(t, page, BodyTableTest::ElementOf(t, "art.ps"));
                 },
                 Join({{"%% Document 1 of 3, Records 4 to 6", "1 startbooklet", "%%Page: 1"},
                       {"/pic.EPS <<", "/BBox [0 0 450 306]", "/F (pic.EPS)", "/Type /Local", ">> defineelement",
                        "endelement", "81 243 /pic.EPS placeelement"},
                       {"/run3 <<", "/BBox [0 0 450 306]", "/F (run3.pdf)", "/Type /Local", ">> defineelement",
                        "endelement", "81 243 /run3 placeelement"},
                       {"/art <<", "/BBox [0 0 450 306]", "/F (art.ps)", "/Type /Local", ">> defineelement",
                        "endelement", "81 243 /art placeelement"},
                       kPageClose, {"endbooklet"}})},
        // Names the job name lends its brackets to: escaped in the string,
        // replaced in the name, alike at definition and placement.
        BodyCase{"BracketsInElementFileNames",
                 [](JobFileTest& t, const std::string&) {
                     // The "(" is escaped with a backslash in the /F string and becomes "_" in the
                     // name token.
                     BodyTableTest::PlaceOn(t, BodyTableTest::PageOf(t, 0, 5, 0),
                                            BodyTableTest::ElementOf(t, "Spring_Catalogue_(North_P1.eps"));
                 },
                 Join({{"%% Document 1 of 3, Records 4 to 6", "1 startbooklet", "%%Page: 1"},
                       {"/Spring_Catalogue__North_P1 <<", "/BBox [0 0 450 306]",
                        "/F (Spring_Catalogue_\\(North_P1.eps)", "/Type /Local", ">> defineelement", "endelement",
                        "81 243 /Spring_Catalogue__North_P1 placeelement"},
                       kPageClose, {"endbooklet"}})},
        // A name beyond ASCII: the name token carries its bytes as "#" and
        // hexadecimal digits, alike at definition and placement; the file
        // name in the string stays as it is.
        BodyCase{"NonAsciiElementFileNames",
                 [](JobFileTest& t, const std::string&) {
                     // Each byte beyond ASCII in the name token becomes "#" followed by two hex
                     // digits.
                     BodyTableTest::PlaceOn(t, BodyTableTest::PageOf(t, 0, 5, 0),
                                            BodyTableTest::ElementOf(t, "Gr\xC3\xBC\xC3\x9F" "e_P1.eps"));
                 },
                 Join({{"%% Document 1 of 3, Records 4 to 6", "1 startbooklet", "%%Page: 1"},
                       {"/Gr#C3#BC#C3#9Fe_P1 <<", "/BBox [0 0 450 306]", "/F (Gr\xC3\xBC\xC3\x9F" "e_P1.eps)",
                        "/Type /Local", ">> defineelement", "endelement", "81 243 /Gr#C3#BC#C3#9Fe_P1 placeelement"},
                       kPageClose, {"endbooklet"}})}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return std::string(info.param.name); });

// In a container an external element is named in "/F" as the container
// names its entry (code page 437, the rule of every entry name), so a
// reader of the container finds the file the stream names.
TEST_F(JobFileBodyTest, AnExternalElementInAContainerIsNamedAsItsEntry) {
    SetInline(false);
    // A ZIP container is set in both the settings and the job.
    vespren::Settings().vps.createZipContainer = 1;
    vespren::Job().createZipContainer = 1;
    const std::string work = folder_ / "work";
    const std::string kept = folder_ / "kept";
    std::filesystem::create_directories(work);
    std::filesystem::create_directories(kept);
    Merge().SetWorkFolder(work);
    // The keeper folder receives the work folder's files, so the stream can still be read after
    // the job.
    Merge().SetWorkFolderKeeper(kept);
    Place(Page(0, 1, 0), Element("Gr\xC3\xBC\xC3\x9F" "e_P1.eps", "%!PS\n"));
    vespren::ProduceJobFile();
    // The keeper is cleared right after the job, so later work is not kept.
    Merge().SetWorkFolderKeeper("");
    const std::string stream = ReadFileBytes(kept + "/Postcard_1-3.vps");
    // The stream's /F string carries the name in code page 437 bytes, not in UTF-8.
    EXPECT_NE(stream.find("/F (Gr\x81\xE1" "e_P1.eps)\n"), std::string::npos) << stream;
    int status = -1;
    // The script reads the container and must find the element under its UTF-8 name, with no
    // element file missing.
    const std::string names = vdptest::RunPythonCheck("job_names.py", {elements_}, &status);
    ASSERT_EQ(status, 0) << names;
    EXPECT_NE(names.find("\"elementFiles\": [\"Gr\xC3\xBC\xC3\x9F" "e_P1.eps\"]"), std::string::npos) << names;
    EXPECT_NE(names.find("\"missingElementFiles\": []"), std::string::npos) << names;
}

// --- Positions ---------------------------------------------------------------

struct PositionCase {
    const char* name;
    // The same delta is added to both paper width and height, over 450 by 306 points of page plus
    // bleeds.
    int32_t paperWidthDelta;  // 16.16 units beyond page + bleeds
    int32_t offsetX, offsetY;
    const char* line;
};

void PrintTo(const PositionCase& c, std::ostream* out) { *out << c.name; }

class PositionTest : public JobFileBodyTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionTest, CentresThePageAndShiftsByTheOffsets) {
    SetInline(false);
    const PositionCase& c = GetParam();
    // The delta is split between the two sides. For -3 units, half is -1.5, which comes out as -1
    // unit (-1/65536), and +3 gives +1, so the half goes toward zero. For 20 points, x is 10 + 1 =
    // 11 and y is 10 - 2 = 8.
    vespren::Job().paperWidth = 450 * 65536 + c.paperWidthDelta;
    vespren::Job().paperHeight = 306 * 65536 + c.paperWidthDelta;
    Place(Page(0, 1, 0), Element("E.eps", "%!PS\n"), -1, c.offsetX, c.offsetY);
    const std::vector<std::string> files = Produce();
    ASSERT_EQ(files.size(), 1u);
    const ReaderResult read = ReadStream(files[0]);
    ASSERT_TRUE(read.ok()) << read.output;
    const Lines body = BodyLines(ReadFileBytes(files[0]));
    // The placement line may sit anywhere in the body.
    EXPECT_NE(std::find(body.begin(), body.end(), std::string(c.line)), body.end()) << ::testing::PrintToString(body);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PositionTest,
    ::testing::Values(PositionCase{"NegativeThreeHalvesToMinusOne", -3, 0, 0,
                                   "-0.0000152587890625 -0.0000152587890625 /E placeelement"},
                      PositionCase{"PositiveThreeHalvesToOne", 3, 0, 0,
                                   "0.0000152587890625 0.0000152587890625 /E placeelement"},
                      PositionCase{"OffsetsMoveRightAndUp", 20 * 65536, 65536, 2 * 65536, "11 8 /E placeelement"}),
    [](const ::testing::TestParamInfo<PositionCase>& info) { return std::string(info.param.name); });

// --- Inline elements ---------------------------------------------------------------

struct InlineCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const InlineCase& c, std::ostream* out) { *out << c.name; }

class InlineTest : public JobFileBodyTest, public ::testing::WithParamInterface<InlineCase> {};

// The element's bytes follow ">> defineelement" unchanged, "/Length" counts
// them, and "endelement" follows the last one directly.
TEST_P(InlineTest, CopiesTheFileByteForByte) {
    const std::string& bytes = GetParam().bytes;
    // Inline copies are the default here. The local element's bytes and the shared element's bytes
    // plus "shared" are told apart by content.
    const std::string path = Element("E_P1.eps", bytes);
    const std::string shared = Element("S_P2.eps", bytes + "shared");
    const int32_t picture = Picture(shared, 2);
    const int32_t page = Page(0, 1, 0);
    Place(page, shared, picture);
    Place(page, path);
    Place(Page(0, 2, 1), shared, picture);
    const std::vector<std::string> files = Produce();
    ASSERT_EQ(files.size(), 1u);
    const ReaderResult read = ReadStream(files[0]);
    ASSERT_TRUE(read.ok()) << read.output;
    const std::string stream = ReadFileBytes(files[0]);
    const auto& definitions = read.summary["definitions"];
    ASSERT_EQ(definitions.Size(), 2u);
    const std::string copies[] = {bytes + "shared", bytes};
    for (rapidjson::SizeType i = 0; i < 2; ++i) {
        // The reader's offset and length locate each copy in the stream.
        const auto offset = static_cast<size_t>(definitions[i]["offset"].GetInt64());
        const auto length = static_cast<size_t>(definitions[i]["length"].GetInt64());
        EXPECT_EQ(stream.substr(offset, length), copies[i]) << definitions[i]["name"].GetString();
        // The 11 bytes after the copy must be exactly "endelement\n", so nothing is added after
        // the element's last byte.
        EXPECT_EQ(stream.substr(offset + length, 11), "endelement\n");
    }
    // The shared definition comes first and is not local, while the second is local.
    EXPECT_FALSE(definitions[0]["local"].GetBool());
    EXPECT_TRUE(definitions[1]["local"].GetBool());
    // The one-off element went with the file; the picture's stays for the job.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(std::filesystem::exists(shared));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InlineTest,
    ::testing::Values(InlineCase{"Empty", ""}, InlineCase{"NoFinalLineEnd", "%!PS-Adobe-3.0 EPSF-3.0\nshowpage"},
                      InlineCase{"LineEndsOfEveryKind", "%!PS\r\nline\rline\nline\r\n\n\r"},
                      InlineCase{"StreamWords", "endelement\n%%Page: 9\nshowpage\n%%EndPage\nendbooklet\n"},
                      InlineCase{"BinaryBytes", std::string("\0\x01\xff\x80 /Length 3\n", 15)},
                      InlineCase{"LargerThanTheOutputBuffer", std::string(200'000, 'x') + "\n"}),
    [](const ::testing::TestParamInfo<InlineCase>& info) { return std::string(info.param.name); });

// The element type is read when each file is written.
TEST_F(JobFileBodyTest, ElementTypeChangedBetweenFilesChangesTheNextFileOnly) {
    // The first file is produced with inline elements.
    Place(Page(0, 1, 0), Element("A.eps", "%!PS A\n"));
    ASSERT_EQ(Produce().size(), 1u);
    vespren::Job().nextOutputRecord = 7;
    // Switching to external after the first file is written affects only the second file.
    SetInline(false);
    Place(Page(1, 1, 1), Element("B.eps", "%!PS B\n"));
    const std::vector<std::string> files = Produce();
    ASSERT_EQ(files.size(), 2u);
    const ReaderResult first = ReadStream(files[0]);
    const ReaderResult second = ReadStream(files[1], {"--external-dir", folder_.path()});
    ASSERT_TRUE(first.ok()) << first.output;
    ASSERT_TRUE(second.ok()) << second.output;
    // The inline definition carries a length, while the external one names its file.
    EXPECT_TRUE(first.summary["definitions"][0].HasMember("length"));
    EXPECT_STREQ(second.summary["definitions"][0]["file"].GetString(), "B.eps");
}

}  // namespace
}  // namespace vesprentest
