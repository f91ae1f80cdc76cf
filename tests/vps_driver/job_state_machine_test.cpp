// The job state machine end to end through the merge plug-in's stand-in: the
// normal road's exact requests, the same road with every completion arriving
// inside the awaited request, skipped page sets, cancels, the end of a job
// whose start failed, and the mended faults (cancel while idle, a merge that
// takes nothing, an empty record range).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/plugin_identity.h"
#include "job/driver_job.h"
#include "host/host_ids.h"
#include "job/job_batches.h"
#include "job_run_fixture.h"
#include "job/job_start.h"
#include "job/job_state_machine.h"
#include "kvn/module_interface.h"
#include "support/fake_plugin.h"

namespace vesprentest {
namespace {

using vespren::Job;

// What the driver asks of the merge plug-in for a three-record job with the
// default settings (one page set per record, one job file, roll-back on,
// fonts per merge), from its acceptance to its report.
const std::vector<int32_t> kThreeRecordRoad{
    570,                          // accept (306 came in)
    537, 537, 538, 537,           // work folder emptied, base folder, name length, element folder
    533,                          // start
    530, 532, 531,                // first open, close, open for fonts
    530, 532,                     // second open and close (the optimiser ran between)
    531,                          // open for the batch
    573, 504, 1293, 504,          // prepare, count, record numbers, merge
    572,                          // fonts of the merge
    539, 542, 1293, 542, 1293, 542, 1293,  // page sets of the pass
    540, 547,                     // pass pages, first page's name
    543, 543, 543,                // page pass (its item questions left out)
    1293, 538, 621,               // job file
    586,                          // roll back
    532, 534,                     // close, finish
    1293, 1214,                   // report
};

std::string Joined(const std::vector<int32_t>& opcodes) {
    std::string text;
    for (int32_t o : opcodes) text += std::to_string(o) + " ";
    return text;
}

// The road without the page pass's questions about single items (pictures,
// optimiser frames, PostScript frames) and the element folders of its
// element files: those follow the document, not the job's course.
std::vector<int32_t> WithoutItemQueries(const std::vector<int32_t>& opcodes) {
    std::vector<int32_t> road;
    bool inPagePass = false;
    for (int32_t o : opcodes) {
        if (o == 543) inPagePass = true;
        if (o == 1293) inPagePass = false;
        if (o == 574 || o == 575 || o == 587 || o == 588 || o == 589 || (inPagePass && o == 537)) continue;
        road.push_back(o);
    }
    return road;
}

class NormalRoadTest : public JobRunTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NormalRoadTest, ThreeRecordJobSendsExactlyTheRoad) {
    const bool insideCall = GetParam();
    StartMergeJob(WriteJob(3, insideCall ? ", \"test\": {\"completeInsideCall\": true}" : ""));
    RunUntilIdle();

    EXPECT_EQ(Joined(WithoutItemQueries(ReceivedOpcodes())), Joined(kThreeRecordRoad));
    EXPECT_TRUE(Merge().JobEvents().empty());
    const std::vector<std::string> texts = Merge().DriverTexts();
    const std::vector<std::string> names = Merge().ComposedNames();
    ASSERT_EQ(texts.size(), 1u);
    ASSERT_EQ(names.size(), 2u);  // the length check, then the job file
    EXPECT_NE(texts[0].find(names.back()), std::string::npos) << texts[0];
    EXPECT_EQ(Merge().JobFilesWritten(), 1);
    EXPECT_EQ(Job().filesWritten, 1);
    EXPECT_EQ(Job().jobNumber, 2);
    EXPECT_EQ(Job().mergeSequence, nullptr);

    const kvn::JobStatus status = Merge().QueryJobStatus(false);
    EXPECT_EQ(status.busy, 0);
    EXPECT_EQ(status.percentComplete, 100);
    EXPECT_EQ(status.pageSetsPrinted, 3);
    EXPECT_EQ(status.pageSetsOmitted, 0);
}

INSTANTIATE_TEST_SUITE_P(Delivery, NormalRoadTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "InsideCall" : "AfterReturn");
                         });

TEST_F(JobRunTest, FailingRecordSkipsItsPageSet) {
    StartMergeJob(WriteJob(3, ", \"test\": {\"failRecord\": 2}"));
    RunUntilIdle();

    EXPECT_EQ(Merge().JobEvents(), std::vector<int32_t>{3});
    const std::vector<std::string> texts = Merge().DriverTexts();
    ASSERT_EQ(texts.size(), 1u);
    const std::string& report = texts[0];
    const size_t line = report.find("Record 2, in job postcard, contained ");
    ASSERT_NE(line, std::string::npos) << report;
    EXPECT_NE(report.find(" damaged variable pictures. Document was skipped.", line), std::string::npos) << report;
    const kvn::JobStatus status = Merge().QueryJobStatus(false);
    EXPECT_EQ(status.pageSetsOmitted, 1);
    EXPECT_EQ(status.pageSetsPrinted, 2);
}

TEST_F(JobRunTest, CancelEndsTheJobOnceThroughFailure) {
    const int32_t blocksBefore = LiveBlocks();
    StartMergeJob(WriteJob(6, ", \"pageSetsPerBatch\": 1, \"test\": {\"cancelAfterPageSets\": 2}"));
    RunUntilIdle();
    ASSERT_TRUE(Merge().CancelSent());
    // Nothing of the job stays but the base folder kept for the next job: not
    // the pages of the pass the cancel stopped.
    ASSERT_NE(Job().baseFolder, nullptr);
    EXPECT_EQ(LiveBlocks(), blocksBefore + 1);

    EXPECT_EQ(Merge().JobEvents(), std::vector<int32_t>{1});
    EXPECT_EQ(CountOf(534), 1);
    EXPECT_EQ(CountOf(1214), 1);
    EXPECT_EQ(Job().jobFailed, 1);
    EXPECT_EQ(Job().mergeSequence, nullptr);

    // Nothing more comes from the ended job.
    Merge().ClearRecords();
    Host().RunIdle(2000);
    EXPECT_TRUE(ReceivedOpcodes().empty());
}

// Batches end by roll-back (586, the document stays open) or by closing and
// opening the document again (532, 531); job files come every `pageSetsPerJob`
// page sets and at the end of the range.
struct BatchCase {
    const char* name;
    int32_t records;
    const char* more;
    uint8_t rollBack;
    int32_t jobFiles, restores, closes, opens;
};

class BatchTest : public JobRunTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchTest, EndsBatchesAndWritesJobFiles) {
    const BatchCase& c = GetParam();
    vespren::Settings().rollBackAfterBatch = c.rollBack;
    StartMergeJob(WriteJob(c.records, c.more));
    const std::string templateText = Host().DocumentText(document_);
    RunUntilIdle();

    EXPECT_TRUE(Merge().JobEvents().empty());
    EXPECT_EQ(Merge().JobFilesWritten(), c.jobFiles);
    EXPECT_EQ(Job().filesWritten, c.jobFiles);
    EXPECT_EQ(CountOf(586), c.restores);
    EXPECT_EQ(CountOf(532), c.closes);
    EXPECT_EQ(CountOf(531), c.opens);
    // Every batch went again: the document holds its template pages only.
    EXPECT_EQ(Host().DocumentText(document_), templateText);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchTest,
    ::testing::Values(
        // Fonts-once close and open, the second close, then one per batch.
        BatchCase{"RollBackEachBatch", 5, ", \"pageSetsPerBatch\": 2", 1, 1, 3, 3, 2},
        BatchCase{"CloseEachBatch", 5, ", \"pageSetsPerBatch\": 2", 0, 1, 0, 5, 4},
        BatchCase{"TwoPageSetsPerJob", 5, ", \"options\": {\"pageSetsPerJob\": 2}", 1, 3, 1, 3, 2},
        BatchCase{"RestartAfterTwoPageSets", 4,
                  ", \"pageSetsPerBatch\": 1, \"restartAfter\": 2, \"options\": {\"pageSetsPerJob\": 1}", 1, 4, 2,
                  4, 3}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

// A cancel while the driver is idle after a finished job used to replay that
// job's end (a second 534 and report); it is ignored, and the next job runs.
TEST_F(JobRunTest, CancelWhileIdleIsIgnored) {
    const std::string job = WriteJob(2);
    StartMergeJob(job);
    RunUntilIdle();
    Merge().ClearRecords();

    Merge().QueryJobStatus(true);
    Host().RunIdle(2000);
    EXPECT_TRUE(ReceivedOpcodes().empty()) << Joined(ReceivedOpcodes());
    EXPECT_EQ(Job().jobState, 0);

    StartMergeJob(job);
    RunUntilIdle();
    EXPECT_TRUE(Merge().JobEvents().empty());
    EXPECT_EQ(CountOf(534), 1);
    EXPECT_EQ(CountOf(1214), 1);
}

// A job whose initialisation fails goes straight from its start to the
// failure state: 1223 with 1, its report, no 533 or 534, and nothing after.
struct InitFailure {
    const char* name;
    const char* more;
    bool errorAlert;  // the folder check shows a host alert
};

class InitFailureTest : public JobRunTest, public ::testing::WithParamInterface<InitFailure> {};

TEST_P(InitFailureTest, ReportsOnceWithoutStarting) {
    const std::string more = GetParam().more;
    std::string description = more;
    const std::string jobFolder = folder_ / "jobs";
    if (description.find("%F") != std::string::npos) description.replace(description.find("%F"), 2, jobFolder);
    StartMergeJob(WriteJob(3, description));
    // The merge plug-in made the job folder; it goes before the driver's job
    // start looks at it.
    std::filesystem::remove_all(jobFolder);
    RunUntilIdle();

    EXPECT_EQ(Merge().JobEvents(), std::vector<int32_t>{1});
    EXPECT_EQ(CountOf(533), 0);
    EXPECT_EQ(CountOf(534), 0);
    EXPECT_EQ(CountOf(504), 0);
    EXPECT_EQ(CountOf(1223), 1);
    // The report is the last text; a name message may come before it.
    ASSERT_FALSE(Merge().DriverTexts().empty());
    EXPECT_EQ(Merge().DriverTexts().size(), GetParam().errorAlert ? 1u : 2u);
    const auto alerts = Host().Alerts();
    const bool alerted = std::any_of(alerts.begin(), alerts.end(), [](const host::AlertRecord& a) {
        return a.kind == host::CAlert::Kind::Error;
    });
    EXPECT_EQ(alerted, GetParam().errorAlert);

    Merge().ClearRecords();
    Host().RunIdle(2000);
    EXPECT_TRUE(ReceivedOpcodes().empty()) << Joined(ReceivedOpcodes());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InitFailureTest,
    ::testing::Values(
        InitFailure{"JobFileNameTooLong",
                    ", \"options\": {\"baseJobName\": "
                    "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\"}, "
                    "\"test\": {\"forceLongNames\": true}",
                    false},
        InitFailure{"FolderNotWritable", ", \"options\": {\"jobFolder\": \"%F\"}", true}),
    [](const ::testing::TestParamInfo<InitFailure>& info) { return std::string(info.param.name); });

// An empty record range has nothing to merge: the job ends at once, complete.
TEST_F(JobRunTest, EmptyRecordRangeEndsAtOnceComplete) {
    StartMergeJob(WriteJob(3, ", \"records\": {\"first\": 3, \"last\": 2}"));
    RunUntilIdle();

    EXPECT_EQ(CountOf(504), 0);
    EXPECT_EQ(CountOf(1214), 1);
    EXPECT_TRUE(Merge().JobEvents().empty());
    EXPECT_EQ(Job().jobCount, 0);
    EXPECT_EQ(Merge().QueryJobStatus(false).percentComplete, 100);
}

// The range step announces each planned range with 576: its first record
// minus one and its upper bound, capped by `recordCap`.
struct AnnounceCase {
    int32_t recordCap;
    std::vector<std::pair<int32_t, int32_t>> expected;
};

class RangeAnnouncementTest : public DriverTest, public ::testing::WithParamInterface<AnnounceCase> {};

TEST_P(RangeAnnouncementTest, AnnouncesEachPlannedRange) {
    vespren::DriverJob& job = Job();
    job.currentRecord = 1;
    job.endRecord = 13;
    job.recordsPerPageSet = 2;
    job.pageSetsPerJob = 5;
    job.recordCap = GetParam().recordCap;
    job.documentOpen = 1;
    vespren::PlanRanges(job);

    std::vector<std::pair<int32_t, int32_t>> announced;
    for (int32_t i = 0; i < 4; ++i) {
        Merge().ClearRecords();
        job.currentRecord = job.endRecord;  // as if the range was merged
        vespren::RunRangeStep();
        for (const kvn::ReceivedRequest& r : Merge().Received())
            if (r.opcode == 576) announced.emplace_back(r.longs[0], r.longs[1]);
        EXPECT_EQ(job.jobState, i < 3 ? vespren::kMerge : vespren::kNormalEnd) << i;
    }
    EXPECT_EQ(announced, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Caps, RangeAnnouncementTest,
                         ::testing::Values(AnnounceCase{100, {{0, 10}, {10, 20}, {20, 24}}},
                                           AnnounceCase{22, {{0, 10}, {10, 20}, {20, 22}}}));

// A merge plug-in that merges nothing and says all is well.
class NothingMerged final : public host::CPMUnknown<kvn::IModule> {
public:
    using CPMUnknown::CPMUnknown;
    void Execute(ParameterBlock* block) override {
        block->status = 0;
        if (block->opcode == 504) {
            if (auto* records = static_cast<int32_t*>(block->params->pointers[1])) *records = 0;
            block->reply->result = 0;
        }
    }
};

class ZeroMergeTest : public DriverTest {
protected:
    bool WithMerge() const override { return false; }
    std::vector<host::IPlugIn*> MoreInProcessPlugIns() override {
        fake_.Implementation<NothingMerged>(0x1B9B90).AddIn(
            host::kSessionBoss, {host::InterfaceBinding{kvn::IID_IKVNMERGE, host::ImplementationID{0x1B9B90}}});
        return {&fake_};
    }
    vdptest::FakePlugIn fake_{"Nothing Merged"};
};

// A merge that takes no record while records remain would merge nothing for
// ever; the job fails with the reason in its report instead.
TEST_F(ZeroMergeTest, MergeOfNothingFailsTheJob) {
    vespren::DriverJob& job = Job();
    job.currentRecord = 5;
    job.endRecord = 9;
    job.errorList = AllocHandle(0);
    vespren::MergeBatch();

    EXPECT_EQ(job.jobState, vespren::kFailure);
    EXPECT_EQ(job.currentRecord, 5);
    EXPECT_EQ(job.recordsMerged, 0);
    const std::string errors(static_cast<const char*>(*job.errorList), static_cast<size_t>(HandleSize(job.errorList)));
    EXPECT_NE(errors.find("Record 5 to 8, in job "), std::string::npos) << errors;
    EXPECT_NE(errors.find("the merge took no records."), std::string::npos) << errors;
}

}  // namespace
}  // namespace vesprentest
