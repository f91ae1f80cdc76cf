// Driver messages and the job report: the message step, the report lists with
// their bounded lines and the files-list cap, the elapsed time, and the report
// text exactly as it reaches the merge plug-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/memory_runtime.h"
#include "common/pstring.h"
#include "driver_fixture.h"
#include "job_file_fixture.h"
#include "job/driver_job.h"
#include "messages/driver_message.h"
#include "settings/driver_settings.h"
#include "report/elapsed_time_text.h"
#include "host/session.h"
#include "kvn/memory_service.h"
#include "report/report_line.h"
#include "report/report_lists.h"

namespace {

using vesprentest::DriverTest;
using vespren::Job;

using vesprentest::ListText;

// Builds the report with the driver's own functions and checks the exact text and requests the
// merge plug-in received.
class JobReportTest : public DriverTest {
protected:
    // The report as the merge plug-in received it.
    std::string Report() {
        Merge().ClearRecords();
        vespren::BuildAndSendJobReport();
        const auto texts = Merge().DriverTexts();
        return texts.empty() ? std::string("<none>") : texts.back();
    }
    // Lines go through AppendReportLine as in the driver's own lists; an empty vector leaves an
    // empty list, shown as "No errors." or "No warnings.".
    void Fill(MemHandle& list, const std::vector<std::string>& lines) {
        list = AllocHandle(0);
        for (const std::string& line : lines) vespren::AppendReportLine(list, line);
    }
};

// 3725 seconds is 1 hour, 2 minutes, 5 seconds, and end record 13 is shown as "to 12", one less
// than the stored end.
TEST_F(JobReportTest, ReportOfAJobWithErrorsAndFiles) {
    vespren::DriverJob& job = Job();
    job.jobStartTime = 1000;
    job.jobEndTime = 1000 + 3725;
    job.jobFirstRecord = 1;
    job.jobEndRecord = 13;
    job.filesWritten = 2;
    Fill(job.errorList, {"Record 3, in job Catalog, was bad.", "Second error."});
    Fill(job.warningList, {});
    job.filesList = AllocHandle(0);
    vespren::AppendFileLine(job.filesList, "Catalog_1-6.vps");
    vespren::AppendFileLine(job.filesList, "Catalog_7-12.vps");

    EXPECT_EQ(Report(),
              "Output time:\r\n\t1 hour, 2 minutes, 5 seconds\r\n\r\n"
              "Errors:\r\n\tRecord 3, in job Catalog, was bad.\r\n\tSecond error.\r\n\r\n"
              "Warnings:\r\n\tNo warnings.\r\n\r\n"
              "Job files written: 2 (records 1 to 12):\r\n\tCatalog_1-6.vps\r\n\tCatalog_7-12.vps\r\n\r\n");
    // The report reaches the merge plug-in as two requests, 1293 and then 1214.
    EXPECT_EQ(ReceivedOpcodes(), (std::vector<int32_t>{1293, 1214}));
}

// jobFailed adds the cancel sentence and the closing note, and the printer destination changes the
// files heading.
TEST_F(JobReportTest, ACancelledJobToThePrinterWithoutFiles) {
    vespren::DriverJob& job = Job();
    job.jobFailed = 1;
    job.jobStartTime = 50;
    job.jobEndTime = 51;
    job.jobFirstRecord = 4;
    job.jobEndRecord = 5;
    Fill(job.errorList, {});
    Fill(job.warningList, {"Page 3, in job Catalog was omitted."});
    job.filesList = AllocHandle(0);
    vespren::Settings().vps.destinationIndex = vespren::kDestinationPrinter;

    EXPECT_EQ(Report(),
              "Output time:\r\n\t1 second\r\n\r\n"
              "The job was cancelled before it was complete.\r\n\r\n"
              "Errors:\r\n\tNo errors.\r\n\r\n"
              "Warnings:\r\n\tPage 3, in job Catalog was omitted.\r\n\r\n"
              "Job files sent to the printer: 0 (records 4 to 4):\r\n\tNo job files were written.\r\n\r\n"
              "Job files written before the cancel are incomplete and should not be printed.\r\n");
}

// A report built while no job ran: no lists at all.
TEST_F(JobReportTest, AReportWithoutAJobHasEmptySectionsAndAHeadingOnly) {
    // With no lists the elapsed line is empty and the files section is a heading only; end record
    // 0 shows as −1, one less again.
    EXPECT_EQ(Report(),
              "Output time:\r\n\t\r\n\r\n"
              "Errors:\r\n\tNo errors.\r\n\r\n"
              "Warnings:\r\n\tNo warnings.\r\n\r\n"
              "Job files written: 0 (records 0 to -1):\r\n");
}

TEST_F(JobReportTest, MessagesAreShownOnlyInInteractiveJobsAndAlwaysSent) {
    const struct {
        uint8_t automated;
        uint8_t showDialogs;
        int16_t pressed;
        size_t alerts;
    } cases[] = {{0, 0, 1, 1}, {1, 1, 1, 1}, {1, 0, 0, 0}};
    uint8_t text[kPStringFieldSize];
    PStrFromCStr(text, "Something to say.");
    for (const auto& c : cases) {
        Job().automated = c.automated;
        Job().showDialogs = c.showDialogs;
        Host().ClearAlerts();
        Merge().ClearRecords();
        EXPECT_EQ(vespren::ShowDriverMessage(text, vespren::kOkButtonSet), c.pressed);
        EXPECT_EQ(ModalAlerts().size(), c.alerts);
        EXPECT_EQ(Merge().DriverTexts(), std::vector<std::string>{"Something to say."});
    }
}

// --- The files list keeps its first three names and the newest ones ---------------------------

std::vector<std::string> Names(int from, int to) {
    // Names(1, 3) gives file1, file2, file3; from > to gives an empty vector.
    std::vector<std::string> names;
    for (int i = from; i <= to; ++i) names.push_back("file" + std::to_string(i));
    return names;
}

class FilesListTest : public DriverTest, public ::testing::WithParamInterface<int> {};

// Up to 10 names are kept as given; from 11 on, the list keeps the first three, "..." and the last
// three, which is 7 lines. For 25 that is file1 to file3, "...", file23 to file25.
TEST_P(FilesListTest, CapsAtSevenLinesFromTheEleventhName) {
    const int added = GetParam();
    MemHandle list = AllocHandle(0);
    for (const std::string& name : Names(1, added)) vespren::AppendFileLine(list, name);
    // An empty name must leave both the text and the line count unchanged.
    vespren::AppendFileLine(list, "");  // adds nothing

    std::vector<std::string> expected = Names(1, added);
    if (added > 10) {
        expected = Names(1, 3);
        expected.push_back("...");
        for (const std::string& name : Names(added - 2, added)) expected.push_back(name);
    }
    std::string text;
    // Each entry is stored as TAB, the name, then CR.
    for (const std::string& name : expected) text += "\t" + name + "\r";
    EXPECT_EQ(ListText(list), text);
    EXPECT_EQ(vespren::ReportLineCount(list), static_cast<int32_t>(expected.size()));
    FreeHandle(list);
}

// The values bracket the switch between 10 and 11 names.
INSTANTIATE_TEST_SUITE_P(Counts, FilesListTest, ::testing::Values(1, 9, 10, 11, 12, 13, 25),
                         [](const ::testing::TestParamInfo<int>& info) { return "Names" + std::to_string(info.param); });

// A per-record name may hold CR or LF: in the list each is a blank, so the
// name stays one entry and pushes no other name out of the list.
TEST_F(JobReportTest, LineBreaksInANameAreBlanks) {
    MemHandle list = AllocHandle(0);
    vespren::AppendFileLine(list, "Anna\rSmith");
    // Each CR or LF becomes one blank, so "\r\n" gives two.
    vespren::AppendFileLine(list, "Ben\r\nJones\n");
    EXPECT_EQ(ListText(list), "\tAnna Smith\r\tBen  Jones \r");
    EXPECT_EQ(vespren::ReportLineCount(list), 2);
    FreeHandle(list);
}

TEST_F(JobReportTest, AListThatCannotGrowStaysAsItWas) {
    MemHandle list = AllocHandle(0);
    vespren::AppendReportLine(list, "kept");
    host::InterfacePtr<kvn::IKVNMemoryControl> memory(host::GetExecutionContextSession(), kvn::IID_IKVNMEMORYCONTROL);
    // The next allocation fails, so "lost" cannot be added and the list keeps only "kept".
    memory->FailAllocation(1);
    vespren::AppendReportLine(list, "lost");
    EXPECT_EQ(ListText(list), "\tkept\r");
    FreeHandle(list);
}

// --- Bounded lines ------------------------------------------------------------------------------------

TEST(ReportLineTest, NoLineRunsPastItsBuffer) {
    const struct {
        std::string text;
        size_t length;  // of the whole line, TAB and CR included
    } cases[] = {
        {std::string(10, 'a'), 12},
        {std::string(253, 'a'), 255},
        {std::string(300, 'a'), 255},
        {std::string(252, 'a') + "\xC3\xA9", 254},  // the é would end past the buffer: dropped whole
        {std::string(251, 'a') + "\xC3\xA9", 255},
    };
    for (const auto& c : cases) {
        vespren::ReportLine line;
        const std::string_view bytes = line.Append(c.text).Finish();
        EXPECT_EQ(bytes.size(), c.length) << c.text.size();
        EXPECT_EQ(bytes.front(), '\t');
        EXPECT_EQ(bytes.back(), '\r');
        EXPECT_TRUE(host::IsValidUtf8(bytes));
    }
    vespren::ReportLine line;
    // Once a cut happens, later Append calls add nothing, not even the number.
    line.Append(std::string(260, 'x')).Append(" and more").Append(42);
    EXPECT_EQ(line.Finish().size(), 255u) << "nothing follows a cut";
    vespren::ReportLine record;
    // Numbers are appended in decimal with their sign.
    EXPECT_EQ(record.Append("Record ").Append(-17).Append(" done").Finish(), "\tRecord -17 done\r");
}

// --- Elapsed time ----------------------------------------------------------------------------------------

class ElapsedTimeTest : public DriverTest {};

// Translated text uses singular words for 1, while untranslated text keeps the plural form; zero
// parts are left out, so 0 seconds gives empty text.
TEST_F(ElapsedTimeTest, WordsAndParts) {
    const struct {
        int32_t seconds;
        bool translated;
        const char* text;
    } cases[] = {
        {3601, false, "1 hours, 1 seconds"}, {0, false, ""}, {60, false, "1 minutes"},
        {61, true, "1 minute, 1 second"},    {7322, true, "2 hours, 2 minutes, 2 seconds"},
        {3600, true, "1 hour"},
        // A clock that went back: never a negative span.
        {-1'797'076'800, false, "0 seconds"}, {-1, true, "0 seconds"},
    };
    for (const auto& c : cases) {
        uint8_t out[kPStringFieldSize];
        // Spans are measured from a start of 100; a negative span is shown as "0 seconds".
        vespren::ElapsedTimeText(100, 100 + c.seconds, out, c.translated);
        EXPECT_EQ(std::string(PStrView(out)), c.text) << c.seconds;
    }
}

}  // namespace
