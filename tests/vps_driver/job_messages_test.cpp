// The job's messages: 306 starts a job and asks for 570, 307 reports and may
// cancel or ask for a pass, 402 moves the job on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/memory_runtime.h"
#include "common/path_block.h"
#include "driver_fixture.h"
#include "job/driver_job.h"
#include "driver_run_state.h"
#include "job/job_state_machine.h"
#include "host/cmd_utils.h"
#include "host/command.h"
#include "host/host_ids.h"
#include "host/uid.h"

namespace {

using vesprentest::DriverTest;
using vespren::Job;

// Builds on DriverTest's driver and merge plug-in; the helpers below wrap 307 and 402 so each test
// states only the inputs it sends and the outputs it checks.
class JobMessagesTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        // With manual delivery, completions are left to the test, which sends them through
        // Complete below; the tests that set a waiting state first rely on this.
        Merge().SetCompletionDelivery(kvn::CompletionDelivery::kManual);
    }

    // 307 with the given inputs; the outputs it wrote.
    struct Status {
        // Outputs start at values the checks below never expect (0xEE, -9), so a passing check
        // shows 307 really wrote that field; for example, the idle query needs busy and zero
        // overwritten with 0.
        uint8_t busy = 0xEE;
        int32_t zero = -9, percent = -9, omitted = -9, printed = -9, byRule = -9;
    };
    // A null cancel or runNow pointer sends 307 without that input. The output pointers aim into
    // s, which Send fills before the copy is returned.
    Status QueryStatus(const uint8_t* cancel = nullptr, const uint8_t* runNow = nullptr) {
        Status s;
        kvn::DriverMessage m(kvn::kDriverJobStatus);
        kvn::FillJobStatus(m, {cancel, runNow, &s.busy, &s.zero, &s.percent, &s.omitted, &s.printed, &s.byRule});
        Send(m);
        return s;
    }

    // Delivers a completion of the request with opcode event, carrying error and aborted, through
    // the merge plug-in, and passes its return value through unchanged.
    int32_t Complete(int32_t event, int32_t error, uint8_t aborted = 0) {
        return Merge().Complete(event, {error, aborted});
    }
};

// Starting a job copies each StartJobFields value set here into the DriverJob and resets the
// progress counters left from before (50 and 3 become 0). It sets state 1 with resume state 2 and
// sends exactly one 570.
TEST_F(JobMessagesTest, StartStoresTheJobAndAsksForAcceptance) {
    host::PMString url("http://127.0.0.1:9/status");
    host::PMString note("job note");
    host::IDFile statusFile("/tmp/status.xml");
    // Only the pointer is stored and compared, so the address of any object serves as the
    // database.
    int dummyDatabase = 0;
    kvn::StartJobFields f;
    f.documentDatabase = &dummyDatabase;
    f.documentUid = 77;
    f.currentRecord = 1;
    f.endRecord = 13;
    f.recordsPerPageSet = 2;
    f.mergeMode = 1;
    f.recordCap = 40;
    f.totalPageSets = 6;
    f.perJobPrepare = 1;
    f.automated = 1;
    f.showDialogs = 0;
    f.echoFlag = 3;
    f.statusFile = &statusFile;
    f.statusFileInterval = 10;
    f.statusUrl = &url;
    f.statusUrlInterval = 25;
    f.jobText = &note;
    f.restartAfter = 4;
    // Only index 6 of keptParams is set, and only that index is checked below.
    f.keptParams[6] = 7;
    vespren::DriverJob& job = Job();
    job.percentComplete = 50;
    job.pageSetsPrinted = 3;
    // Cleared so that the one record expected after StartJob is the 570 it sends.
    Merge().ClearRecords();

    EXPECT_EQ(StartJob(f), 0);
    EXPECT_EQ(job.documentRef.database, &dummyDatabase);
    EXPECT_EQ(job.documentRef.uid, 77u);
    // Pairs of actual and expected values, checked in one loop; the last four pairs are the reset
    // counters and the state and resume state the start sets.
    const int32_t fields[][2] = {{job.currentRecord, 1},     {job.endRecord, 13},         {job.recordsPerPageSet, 2},
                                 {job.mergeMode, 1},         {job.recordCap, 40},         {job.totalPageSets, 6},
                                 {job.perJobPrepare, 1},     {job.automated, 1},          {job.echoFlag, 3},
                                 {job.statusFileInterval, 10}, {job.statusUrlInterval, 25}, {job.restartAfter, 4},
                                 {job.keptParams[6], 7},     {job.percentComplete, 0},    {job.pageSetsPrinted, 0},
                                 {job.jobState, 1},          {job.resumeState, 2}};
    for (const auto& [actual, expected] : fields) EXPECT_EQ(actual, expected);
    EXPECT_EQ(job.statusFile, &statusFile);
    EXPECT_EQ(job.statusUrl, &url);
    EXPECT_EQ(job.jobText.GetUTF8String(), "job note");
    // automated 1 with showDialogs 0 makes the job non-interactive, which 570's first byte reports
    // as 0.
    EXPECT_FALSE(job.Interactive());

    const std::vector<kvn::ReceivedRequest> received = Merge().Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].opcode, 570);
    EXPECT_EQ(received[0].bytes[0], 0) << "not interactive";
    EXPECT_EQ(received[0].senderCode, 0x41514D68) << "'AQMh'";
}

// 307 reports busy 0 and zero 0 while no job has started, then busy 1 and the job's four counters
// once StartJob has run.
TEST_F(JobMessagesTest, StatusReportsBusyAndTheCounters) {
    Status idle = QueryStatus();
    EXPECT_EQ(idle.busy, 0);
    EXPECT_EQ(idle.zero, 0);
    StartJob();
    vespren::DriverJob& job = Job();
    job.percentComplete = 42;
    job.pageSetsOmitted = 1;
    job.pageSetsPrinted = 5;
    job.pagesOmittedByRule = 2;
    const Status busy = QueryStatus();
    EXPECT_EQ(busy.busy, 1);
    EXPECT_EQ(busy.percent, 42);
    EXPECT_EQ(busy.omitted, 1);
    EXPECT_EQ(busy.printed, 5);
    EXPECT_EQ(busy.byRule, 2);

    // Without a ParamRecord 307 does nothing.
    kvn::DriverMessage bare(kvn::kDriverJobStatus);
    bare.block.params = nullptr;
    // A zero result shows that a missing parameter record is not reported as an error.
    EXPECT_EQ(Send(bare), 0);
}

// Cancel bytes are combined by OR into cancelRequested, so a later 0 leaves the earlier 2 in
// place.
TEST_F(JobMessagesTest, CancelBytesAreOredIn) {
    const uint8_t two = 2, zero = 0;
    Job().jobState = vespren::kWaitForFinish;  // a cancel counts only while a job runs
    QueryStatus(&two);
    // 0 | 2 is 2; the following query with 0 gives 2 | 0, still 2.
    EXPECT_EQ(Job().cancelRequested, 2);
    QueryStatus(&zero);
    EXPECT_EQ(Job().cancelRequested, 2);
}

// Run-now is kept once given: every later status message runs a pass too.
TEST_F(JobMessagesTest, RunNowRunsAPassNowAndLater) {
    RunIdleTask();  // the registration is behind us
    // Cleared so that ReceivedOpcodes below lists only the requests the passes send.
    Merge().ClearRecords();
    const uint8_t one = 1;
    // The pass that 307 triggers moves the job from kFinish to kWaitForFinish and sends 534.
    Job().jobState = vespren::kFinish;
    QueryStatus(nullptr, &one);
    EXPECT_EQ(Job().jobState, vespren::kWaitForFinish);
    Job().jobState = vespren::kFinish;
    // No runNow byte this time; the 1 given earlier is kept, so this query runs a second pass and
    // sends a second 534.
    QueryStatus();
    EXPECT_EQ(Job().jobState, vespren::kWaitForFinish);
    EXPECT_EQ(ReceivedOpcodes(), (std::vector<int32_t>{534, 534}));

    // Inside a running pass the idle task refuses the nested one.
    Job().jobState = vespren::kFinish;
    // With idleRunning set the pass is refused, so the state stays at kFinish.
    vespren::RunFlags().idleRunning = 1;
    QueryStatus();
    EXPECT_EQ(Job().jobState, vespren::kFinish);
    // Cleared again so the flag does not carry into the rest of the run.
    vespren::RunFlags().idleRunning = 0;
}

// A 402 moves the job only when it completes the request the job waits for
// in its state; any other completion (573's, a late or a second one) changes
// nothing.
struct CompletionCase {
    // The case's test name, used by PrintTo and by the name generator of the suite.
    const char* name;
    int32_t waiting;  // the state before; resume 11, setup pending, document closed (open for 532)
    // The opcode of the request this completion answers; 0 stands for a completion with no opcode.
    int32_t event;
    // The completion's error; a nonzero error on the awaited request sends the job to 43, as in
    // OpenFails, CloseFails and Finish.
    int32_t error;
    // On an awaited 570 a nonzero value returns the job to state 0, as in Aborted; on 533 the
    // Start case still moves to 11.
    uint8_t aborted;
    int32_t jobState;  // after
    // Expected afterwards; among the cases only a successful 530 clears it.
    uint8_t setupPending;
    // Expected afterwards: a successful 530 or 531 sets it, a successful 532 clears it, and a
    // failed or unawaited 532 leaves it at 1.
    uint8_t documentOpen;
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const CompletionCase& c, std::ostream* os) { *os << c.name; }

// Parameterised over CompletionCase while keeping JobMessagesTest's fixture and helpers.
class StepCompletionTest : public JobMessagesTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(StepCompletionTest, AppliesTheAnswerRuleToTheAwaitedRequestOnly) {
    const CompletionCase& c = GetParam();
    vespren::DriverJob& job = Job();
    job.jobState = c.waiting;
    job.resumeState = 11;
    job.setupPending = 1;
    // The document starts open only for 532, so that a close has something to clear and the other
    // cases show whether they opened it.
    job.documentOpen = c.event == 532 ? 1 : 0;
    kvn::DriverMessage m(kvn::kDriverStepComplete);
    m.reply.result = 55;
    kvn::FillStepCompletion(m, c.error, c.event, c.aborted);
    Send(m);
    // Each case, including unknown opcodes and no opcode, must leave the block's status at 0.
    EXPECT_EQ(m.block.status, 0);
    EXPECT_EQ(job.jobState, c.jobState);
    EXPECT_EQ(job.setupPending, c.setupPending);
    EXPECT_EQ(job.documentOpen, c.documentOpen);
    job.jobState = 0;
}

// Each case's name becomes its test name through the last lambda. Success on the awaited request
// moves the job to resume state 11. A failure moves it to 43, and a refused or aborted 570 moves
// it to 0. Anything not awaited leaves the waiting state as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, StepCompletionTest,
    ::testing::Values(
        CompletionCase{"Open", 15, 530, 0, 0, 11, 0, 1}, CompletionCase{"OpenFails", 15, 530, 5, 0, 43, 1, 0},
        CompletionCase{"Reopen", 30, 531, 0, 0, 11, 1, 1}, CompletionCase{"Close", 17, 532, 0, 0, 11, 1, 0},
        CompletionCase{"CloseAtTheEnd", 38, 532, 0, 0, 11, 1, 0},
        CompletionCase{"CloseFails", 17, 532, -1, 0, 43, 1, 1}, CompletionCase{"Start", 4, 533, 0, 1, 11, 1, 0},
        CompletionCase{"Finish", 40, 534, 2, 0, 43, 1, 0}, CompletionCase{"Optimise", 12, 571, 0, 0, 11, 1, 0},
        CompletionCase{"Fonts", 10, 572, 0, 0, 11, 1, 0}, CompletionCase{"Accepted", 1, 570, 0, 0, 11, 1, 0},
        CompletionCase{"Refused", 1, 570, 3, 0, 0, 1, 0}, CompletionCase{"Aborted", 1, 570, 0, 1, 0, 1, 0},
        // 573 is never waited for: neither its success nor its error moves the job.
        CompletionCase{"PrepareWhileWaitingForFonts", 10, 573, 0, 0, 10, 1, 0},
        CompletionCase{"PrepareFailsBeforeTheClose", 37, 573, 9, 0, 37, 1, 0},
        CompletionCase{"PrepareWhileIdle", 0, 573, 0, 0, 0, 1, 0},
        // Another request's answer, a late one and a second one.
        CompletionCase{"OpenWhileWaitingForFonts", 10, 530, 0, 0, 10, 1, 0},
        CompletionCase{"CloseBeforeItWasSent", 37, 532, 0, 0, 37, 1, 1},
        CompletionCase{"FinishWhileReporting", 41, 534, 0, 0, 41, 1, 0},
        CompletionCase{"AcceptanceWhileRunning", 15, 570, 3, 0, 15, 1, 0},
        CompletionCase{"Known", 10, 504, 7, 0, 10, 1, 0}, CompletionCase{"Unknown", 10, 999, 7, 0, 10, 1, 0},
        CompletionCase{"NoOpcodeWhileIdle", 0, 0, 7, 0, 0, 1, 0}),
    [](const ::testing::TestParamInfo<CompletionCase>& info) { return std::string(info.param.name); });

// An aborted acceptance ends the job at state 0, and later idle runs send no report and no job
// events.
TEST_F(JobMessagesTest, AnAbortedAcceptanceEndsTheJobWithoutAReport) {
    const int32_t before = LiveBlocks();
    StartJob();
    Merge().ClearRecords();
    Complete(570, 0, 1);
    EXPECT_EQ(Job().jobState, 0);
    // Three idle runs each return 500, showing that the ended job is not picked up on later ticks.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(RunIdleTask(), 500u);
    EXPECT_TRUE(Merge().DriverTexts().empty()) << "no report";
    EXPECT_TRUE(Merge().JobEvents().empty());
    // Equal counts show that everything StartJob allocated was released when the job ended.
    EXPECT_EQ(LiveBlocks(), before);
}

// A second start while a job runs: the first job's open sequence is rolled
// back and ended and everything it holds goes back, without a report; the
// naming for the next job stays.
TEST_F(JobMessagesTest, AStartDuringAJobReleasesWhatTheAbandonedJobHolds) {
    // A real example document, so the rollback can be checked against its text before anything is
    // merged.
    const host::UIDRef document = Host().OpenDocument(std::string(VDP_SOURCE_DIR) + "/examples/letter.json");
    ASSERT_NE(document.GetDataBase(), nullptr);
    const std::string unmerged = Host().DocumentText(document);
    StartJob();
    // Counted after the first start, so blocks that a start keeps are in the baseline and only the
    // ones added below must come back.
    const int32_t before = LiveBlocks();
    vespren::DriverJob& job = Job();
    // kWaitForReopen places the job in the middle of its open sequence.
    job.jobState = vespren::kWaitForReopen;
    // These lists and the pass blocks below are what the second start must free.
    job.filesList = AllocHandle(0);
    job.errorList = AllocHandle(16);
    job.warningList = AllocHandle(8);
    ASSERT_NE(job.setupHandles[1], nullptr) << "the merge plug-in filled 570's handles";
    job.passPages = AllocBlock(40);
    job.passPageFlags = AllocBlock(40);
    SetPath(&job.elementFolder, "/tmp/elements/");
    // Six ranges; after the second start the list must be empty and back at its in-place capacity.
    for (int32_t i = 0; i < 6; ++i) job.plannedRanges.Append({i, i + 1});
    // The batch merged so far: a change inside the job's abortable sequence.
    job.mergeSequence = host::CmdUtils::BeginAbortableCmdSeq();
    ASSERT_NE(job.mergeSequence, nullptr);
    {
        // Deleting item 70 changes the document text, so the rollback has something to undo.
        host::InterfacePtr<host::ICommand> remove(host::CmdUtils::CreateCommand(host::kDeleteCmdBoss));
        host::UIDList items(document.GetDataBase());
        items.Append(host::UID{70});
        remove->SetItemList(items);
        ASSERT_EQ(host::CmdUtils::ProcessCommand(remove.get()), 0);
    }
    ASSERT_NE(Host().DocumentText(document), unmerged);
    // A length-prefixed name of one character, 'N', which the second start must keep.
    job.baseJobName[0] = 1;
    job.baseJobName[1] = 'N';
    // Checked so that the equal count after the second start proves the added blocks were freed,
    // not merely never made.
    ASSERT_GT(LiveBlocks(), before);
    Merge().ClearRecords();

    // The second start, which sends 570 again and sets state 1 for the new job.
    StartJob();
    EXPECT_EQ(LiveBlocks(), before);
    EXPECT_EQ(job.mergeSequence, nullptr);
    EXPECT_EQ(host::CmdUtils::SequenceDepth(), 0) << "the sequence was ended";
    EXPECT_EQ(Host().DocumentText(document), unmerged) << "and rolled back first";
    EXPECT_EQ(job.plannedRanges.Count(), 0);
    // Back at in-place capacity, not just emptied, so the grown storage was freed too.
    EXPECT_EQ(job.plannedRanges.Capacity(), vespren::PlannedRanges::kInPlace);
    EXPECT_EQ(job.baseJobName[0], 1) << "the next job's name stays";
    EXPECT_EQ(ReceivedOpcodes(), std::vector<int32_t>{570}) << "no report, no end sequence";
    EXPECT_EQ(job.jobState, 1);
    Host().CloseDocument(document);
}

}  // namespace
