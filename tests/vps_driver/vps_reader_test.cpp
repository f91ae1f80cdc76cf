// The stream reader the job-file tests rely on must refuse broken streams:
// each case takes a good stream, breaks one rule and expects a refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "job/job_tables.h"
#include "job_file_fixture.h"

namespace vesprentest {
namespace {

// One way to break the stream: the first occurrence of from is replaced by to, and an empty to
// deletes the text.
struct BreakCase {
    const char* name;
    std::string from;  // replaced once
    std::string to;
};

// Lets gtest print a case by its name, both in the test list and when it fails, rather than by its
// bytes.
void PrintTo(const BreakCase& c, std::ostream* out) { *out << c.name; }

class VpsReaderTest : public JobFileTest, public ::testing::WithParamInterface<BreakCase> {};

// Takes the text by value and returns the edited copy. When from is absent, it returns a marker
// text in place of the stream.
std::string ReplaceOnce(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    if (at == std::string::npos) return "<no " + from + ">";
    return text.replace(at, from.size(), to);
}

// Builds one job and expects it to produce a single stream file. The job has a shared element,
// listed once in the picture table with two uses and placed on both pages, and a local element
// placed on the first page.
TEST_P(VpsReaderTest, RefusesABrokenStream) {
    const std::string shared = Element("S.eps", "%!PS shared\n");
    vespren::PictureEntry entry;
    SetPath(&entry.elementPath, shared.c_str());
    entry.useCount = 2;
    vespren::Pictures().entries.push_back(entry);
    const int32_t page = Page(0, 1, 0, 1, 0);
    Place(page, shared, 0);
    Place(page, Element("L.eps", "%!PS local\n"));
    Place(Page(1, 2, 1, 0, 1), shared, 0);
    const std::vector<std::string> files = Produce();
    ASSERT_EQ(files.size(), 1u);
    // The unchanged stream must read first, so any refusal below comes from the one change alone.
    ASSERT_TRUE(ReadStream(files[0]).ok()) << "the stream as written reads";

    const std::string stream = ReadFileBytes(files[0]);
    // The text to break must be in the stream. Without it, the case would test the marker from
    // ReplaceOnce instead of the rule it names.
    ASSERT_NE(stream.find(GetParam().from), std::string::npos) << stream;
    const std::string broken = folder_ / "broken.vps";
    WriteFileBytes(broken, ReplaceOnce(stream, GetParam().from, GetParam().to));
    const ReaderResult read = ReadStream(broken);
    // Exit code 1 is the refusal; the reader's output is printed when the code differs.
    EXPECT_EQ(read.exitCode, 1) << read.output;
}

// Each case breaks exactly one rule, and the last lambda turns each case's name into its test
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, VpsReaderTest,
    ::testing::Values(BreakCase{"LengthTooShort", "/Length 11\n", "/Length 10\n"},
                      BreakCase{"TabMissing", "%%Title:\t\t\t", "%%Title:\t\t"},
                      BreakCase{"PagesDoNotAddUp", "%%Pages Skipped:\t\t0", "%%Pages Skipped:\t\t1"},
                      BreakCase{"Unpatched", "%%\t" + std::string(52, ' '), "%%" + std::string(53, ' ')},
                      BreakCase{"OtherLineEnd", "%%Dialog Settings\n", "%%Dialog Settings\r\n"},
                      BreakCase{"PlacementOfAnUndefinedName", "/L placeelement", "/X placeelement"},
                      BreakCase{"BookletNotClosed", "endbooklet\n%%KVN_TALLOWGRAIN_BOOKLET_SKIP\n", ""},
                      BreakCase{"PageMarkerMissing", "%%EndPage\n%%KVN_TALLOWGRAIN_PAGE_SKIP\n", "%%EndPage\n"},
                      BreakCase{"LocalNotPlacedAtOnce", "/Type /Local\n", ""},
                      BreakCase{"SecondBoundingBox", "/BBox [0 0 450 306]\n",
                                "/BBox [0 0 450 306]\n/BBox [0 0 450 306]\n"},
                      BreakCase{"TrailingBytes", "%%KVN_TALLOWGRAIN_BOOKLET_SKIP\n",
                                "%%KVN_TALLOWGRAIN_BOOKLET_SKIP\nshowpage"},
                      BreakCase{"PageSizeSpacing", "]   >> setpagedevice", "]  >> setpagedevice"}),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vesprentest
