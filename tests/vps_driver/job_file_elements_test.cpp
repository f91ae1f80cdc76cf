// The body of the job file: shared and local definitions, booklets, pages,
// skip wrapping, placements, inline copies and external references, each
// stream read back by the independent reader.
#include <gtest/gtest.h>

#include <iostream>
#include <string>
#include <vector>

#include "job/driver_job.h"
#include "job/job_tables.h"
#include "job_file_fixture.h"

namespace vesprentest {
namespace {

using Lines = std::vector<std::string>;

// The stream's body: the lines after the page size line, for external
// elements (no inline bytes to step over).
Lines BodyLines(const std::string& stream) {
    Lines lines;
    size_t start = stream.find("setpagedevice\n");
    if (start == std::string::npos) return lines;
    start += 14;
    while (start < stream.size()) {
        const size_t end = stream.find('\n', start);
        lines.push_back(stream.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class JobFileBodyTest : public JobFileTest {};

TEST_F(JobFileBodyTest, SharedAndLocalElementsOfTheExample) {
    SetInline(false);
    const std::string shared = Element("S.eps", "%!PS shared\n");
    const std::string local = Element("L.eps", "%!PS local\n");
    const int32_t picture = Picture(shared, 2);
    const int32_t page = Page(0, 7, 0);
    Place(page, shared, picture);
    Place(-1, local);
    const int32_t second = Page(1, 8, 1);
    Place(second, shared, picture);

    const std::vector<std::string> files = Produce();
    ASSERT_EQ(files.size(), 1u);
    const ReaderResult read = ReadStream(files[0], {"--external-dir", folder_.path()});
    ASSERT_TRUE(read.ok()) << read.output;
    if (getenv("I12DUMP")) std::cout << ReadFileBytes(files[0]) << read.output;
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

}  // namespace
}  // namespace vesprentest
