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
#include "common/pstring.h"
#include "job/driver_job.h"
#include "host/host_ids.h"
#include "job/job_batches.h"
#include "job_run_fixture.h"
#include "job/job_start.h"
#include "job/job_state_machine.h"
#include "kvn/merge_control.h"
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
    537, 538, 537, 537,           // work folder emptied, name length, base folder's check, element folder
    533,                          // start
    530, 532, 531,                // first open, close, open for fonts
    530, 532,                     // second open and close (the optimiser ran between)
    531,                          // open for the batch
    573, 504, 1293, 504,          // prepare, count, record numbers, merge
    572,                          // fonts of the merge
    539, 542, 1293, 542, 1293, 542, 1293,  // page sets of the pass
    540, 547,                     // pass pages, first page's name
    543, 543, 543,                // page pass (its item questions left out)
    1293, 538, 1252, 621,         // job file, its delivery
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
    // A job file is written, counted and reported only when the page pass
    // placed elements; 621 goes out for every file that was due.
    EXPECT_EQ(Merge().JobFilesWritten(), 1);
    EXPECT_EQ(Job().filesWritten, JobFilesOnDisk());
    EXPECT_EQ(texts[0].find(names.back()) != std::string::npos, Job().filesWritten == 1) << texts[0];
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

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const BatchCase& c, std::ostream* os) { *os << c.name; }

class BatchTest : public JobRunTest, public ::testing::WithParamInterface<BatchCase> {};

TEST_P(BatchTest, EndsBatchesAndWritesJobFiles) {
    const BatchCase& c = GetParam();
    vespren::Settings().rollBackAfterBatch = c.rollBack;
    StartMergeJob(WriteJob(c.records, c.more));
    const std::string templateText = Host().DocumentText(document_);
    RunUntilIdle();

    EXPECT_TRUE(Merge().JobEvents().empty());
    EXPECT_EQ(Merge().JobFilesWritten(), c.jobFiles);
    EXPECT_EQ(Job().filesWritten, JobFilesOnDisk());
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
    bool noWorkFolder = false;  // the merge plug-in names no work folder
};

void PrintTo(const InitFailure& c, std::ostream* os) { *os << c.name; }

class InitFailureTest : public JobRunTest, public ::testing::WithParamInterface<InitFailure> {};

TEST_P(InitFailureTest, ReportsOnceWithoutStarting) {
    const std::string more = GetParam().more;
    std::string description = more;
    const std::string jobFolder = folder_ / "jobs";
    if (description.find("%F") != std::string::npos) description.replace(description.find("%F"), 2, jobFolder);
    if (GetParam().noWorkFolder) Merge().SetWorkFolder("");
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

// Neither a job folder nor a work folder: the job falls back neither to the
// process's working directory nor to a folder deleted when the run ends, but
// leaves its job files beside its document, where they outlive the run.
TEST_F(JobRunTest, AJobWithoutAJobFolderLeavesItsFilesBesideItsDocument) {
    Merge().SetWorkFolder("");
    StartMergeJob(WriteJob(3));
    RunUntilIdle();
    EXPECT_EQ(Merge().JobEvents(), std::vector<int32_t>{});
    ASSERT_NE(vespren::Job().baseFolder, nullptr);
    EXPECT_TRUE(std::filesystem::equivalent(vespren::Job().baseFolder, folder_.path()));
    EXPECT_EQ(JobFilesOnDisk(), 1);
}

// 573's completion is never waited for. Wherever it lands (after the pass
// that sent it returned, or inside the call), the end of the job still closes
// the document (532) before it finishes (534), and a failed merge's pages go.
struct LateAnswerCase {
    const char* name;
    uint8_t downloadFonts;
    uint8_t fontsPerMerge;
    bool failMerge;
    bool insideCall;
};

void PrintTo(const LateAnswerCase& c, std::ostream* os) { *os << c.name; }

class LateAnswerTest : public JobRunTest, public ::testing::WithParamInterface<LateAnswerCase> {};

TEST_P(LateAnswerTest, TheEndClosesTheDocumentBeforeItFinishes) {
    const LateAnswerCase& c = GetParam();
    vespren::Settings().vps.downloadFonts = c.downloadFonts;
    vespren::Settings().vps.fontsPerMerge = c.fontsPerMerge;
    std::string test = std::string(", \"test\": {\"failMerge\": ") + (c.failMerge ? "true" : "false") +
                       ", \"completeInsideCall\": " + (c.insideCall ? "true" : "false") + "}";
    StartMergeJob(WriteJob(3, test));
    const std::string templateText = Host().DocumentText(document_);
    RunUntilIdle();

    const std::string road = Joined(ReceivedOpcodes());
    EXPECT_EQ(CountOf(534), 1) << road;
    EXPECT_NE(road.find("532 534 "), std::string::npos) << road;
    EXPECT_EQ(Job().documentOpen, 0);
    EXPECT_EQ(Job().mergeSequence, nullptr);
    EXPECT_EQ(Host().DocumentText(document_), templateText) << "no merged pages stay";
    EXPECT_EQ(Merge().JobEvents(), c.failMerge ? std::vector<int32_t>{1} : std::vector<int32_t>{}) << road;
}

INSTANTIATE_TEST_SUITE_P(
    Roads, LateAnswerTest,
    ::testing::Values(LateAnswerCase{"FontsOnce", 1, 0, false, false}, LateAnswerCase{"FontsOff", 0, 0, false, false},
                      LateAnswerCase{"FontsPerMerge", 1, 1, false, false},
                      LateAnswerCase{"FailedMerge", 0, 0, true, false},
                      LateAnswerCase{"FontsOnceInsideCall", 1, 0, false, true},
                      LateAnswerCase{"FontsOffInsideCall", 0, 0, false, true},
                      LateAnswerCase{"FailedMergeInsideCall", 0, 0, true, true}),
    [](const ::testing::TestParamInfo<LateAnswerCase>& info) { return std::string(info.param.name); });

// A job whose completions the test gives by hand, so that it can act while
// the job waits at a chosen state.
class ManualRoadTest : public JobRunTest {
protected:
    // The request each waiting state waits for.
    static int32_t Awaited(int32_t state) {
        switch (state) {
            case vespren::kWaitForAcceptance: return 570;
            case vespren::kWaitForStart: return 533;
            case vespren::kWaitForFonts: return 572;
            case vespren::kWaitForOpen: return 530;
            case vespren::kWaitForClose:
            case vespren::kWaitForEndClose: return 532;
            case vespren::kWaitForReopen: return 531;
            case vespren::kWaitForFinish: return 534;
            default: return 0;
        }
    }

    // Runs the job, completing each awaited request, until it waits in `state`
    // (or, with `state` 0, until it is idle).
    void DriveUntil(int32_t state) {
        for (int32_t i = 0; i < 1000; ++i) {
            if (Job().jobState == state) return;
            Host().RunIdle(100);
            if (Job().jobState == state) return;
            if (const int32_t opcode = Awaited(Job().jobState); opcode != 0) Merge().Complete(opcode, {});
        }
        FAIL() << "the job never reached state " << state << "; it is in " << Job().jobState;
    }
};

// Every job file is complete once the normal end begins: a cancel there has
// nothing to stop and must not replay the end as a failure.
class CancelAtTheEndTest : public ManualRoadTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(CancelAtTheEndTest, IsIgnoredOnceTheNormalEndBegan) {
    StartMergeJob(WriteJob(2));
    Merge().SetCompletionDelivery(kvn::CompletionDelivery::kManual);
    DriveUntil(GetParam());
    Merge().QueryJobStatus(true);
    DriveUntil(vespren::kIdle);

    EXPECT_EQ(CountOf(534), 1) << Joined(ReceivedOpcodes());
    EXPECT_EQ(CountOf(1223), 0);
    EXPECT_TRUE(Merge().JobEvents().empty());
    EXPECT_EQ(Job().jobFailed, 0);
    ASSERT_EQ(Merge().DriverTexts().size(), 1u);
    EXPECT_EQ(Merge().DriverTexts()[0].find("incomplete"), std::string::npos) << Merge().DriverTexts()[0];
}

INSTANTIATE_TEST_SUITE_P(States, CancelAtTheEndTest,
                         ::testing::Values(vespren::kWaitForEndClose, vespren::kWaitForFinish),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return std::string(info.param == vespren::kWaitForEndClose ? "WaitingForTheClose"
                                                                                        : "WaitingForTheFinish");
                         });

// A cancel while the job still waits for its first open cancels as before.
TEST_F(ManualRoadTest, CancelBeforeTheEndStillCancels) {
    StartMergeJob(WriteJob(2));
    Merge().SetCompletionDelivery(kvn::CompletionDelivery::kManual);
    DriveUntil(vespren::kWaitForOpen);
    Merge().QueryJobStatus(true);
    DriveUntil(vespren::kIdle);
    EXPECT_EQ(Merge().JobEvents(), std::vector<int32_t>{1});
    EXPECT_EQ(Job().jobFailed, 1);
}

// The previous job's normal end does not shield the next job from a cancel.
TEST_F(ManualRoadTest, TheNextJobCanBeCancelledFromItsStart) {
    const std::string job = WriteJob(2);
    StartMergeJob(job);
    Merge().SetCompletionDelivery(kvn::CompletionDelivery::kManual);
    DriveUntil(vespren::kIdle);
    ASSERT_TRUE(Merge().JobEvents().empty());
    StartMergeJob(job);
    Merge().SetCompletionDelivery(kvn::CompletionDelivery::kManual);
    ASSERT_EQ(Job().jobState, vespren::kWaitForAcceptance);
    Merge().QueryJobStatus(true);
    EXPECT_EQ(Job().cancelRequested, 1);
    DriveUntil(vespren::kIdle);
    EXPECT_EQ(Merge().JobEvents(), std::vector<int32_t>{1});
}

// The next job's name comes from its own naming or its document, never from
// the job before it.
TEST_F(JobRunTest, TheNextJobDoesNotTakeThePreviousJobsName) {
    StartMergeJob(WriteJob(2, ", \"options\": {\"baseJobName\": \"First\"}"));
    RunUntilIdle();
    ASSERT_FALSE(Merge().ComposedNames().empty());
    EXPECT_EQ(Merge().ComposedNames().back().rfind("First_", 0), 0u) << Merge().ComposedNames().back();
    Merge().ClearRecords();

    StartMergeJob(WriteJob(2));
    RunUntilIdle();
    ASSERT_FALSE(Merge().ComposedNames().empty());
    EXPECT_EQ(Merge().ComposedNames().back().rfind("postcard_", 0), 0u) << Merge().ComposedNames().back();
    EXPECT_EQ(PStrView(Job().jobName), "postcard");
}

// "All" with a merge plug-in that does not know the page-set count: one job
// file for every page set, not an empty one followed by a failure.
TEST_F(JobRunTest, AllWithAnUnknownCountWritesOneJobFile) {
    StartMergeJob(WriteJob(3, ", \"pageSetsPerBatch\": 2, \"test\": {\"unknownPageSetCount\": true}"));
    RunUntilIdle();
    EXPECT_TRUE(Merge().JobEvents().empty());
    EXPECT_EQ(Merge().JobFilesWritten(), 1);
    ASSERT_FALSE(Merge().ComposedNames().empty());
    EXPECT_EQ(Merge().ComposedNames().back(), "postcard_1-3.vps");
}

// A job that ends without writing a job file still has an end time: the
// report's output time never runs backwards.
TEST_F(JobRunTest, AJobWithoutJobFilesEndsAtItsEndTime) {
    StartMergeJob(WriteJob(3, ", \"records\": {\"first\": 3, \"last\": 2}"));
    RunUntilIdle();
    EXPECT_NE(Job().jobEndTime, 0);
    EXPECT_GE(Job().jobEndTime, Job().jobStartTime);
    ASSERT_EQ(Merge().DriverTexts().size(), 1u);
    EXPECT_EQ(Merge().DriverTexts()[0].find('-'), std::string::npos) << Merge().DriverTexts()[0];
}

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

void PrintTo(const AnnounceCase& c, std::ostream* os) { *os << "record cap " << c.recordCap; }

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
                                           AnnounceCase{22, {{0, 10}, {10, 20}, {20, 22}}}),
                         [](const ::testing::TestParamInfo<AnnounceCase>& info) {
                             return "Cap" + std::to_string(info.param.recordCap);
                         });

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
