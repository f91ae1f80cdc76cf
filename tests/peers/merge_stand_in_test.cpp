// The merge plug-in's stand-in on its own, with a test driver in its place:
// what it answers, what it records, and when it delivers the completions of
// awaited requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/module_records.h"
#include "host/session.h"
#include "kvn/driver_messages.h"
#include "kvn/memory_service.h"
#include "kvn/merge_control.h"
#include "kvn/module_interface.h"
#include "support/fake_plugin.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;
// The plug-in file loaded next to the memory plug-in in SetUp.
constexpr const char* kMergePlugIn = "KVN Merge.so";

// A request to the stand-in, as a driver sends it.
using Request = kvn::DriverMessage;

// Takes a raw parameter block, so a test can also send a hand-built ParameterBlock. A failing
// ASSERT_TRUE ends only this helper.
void SendToMerge(ParameterBlock* block) {
    host::InterfacePtr<kvn::IModule> merge(host::GetExecutionContextSession(), kvn::IID_IKVNMERGE);
    ASSERT_TRUE(merge);
    merge->Execute(block);
}

// The test driver: logs what reaches it and, on 306, asks the stand-in for
// an awaited step from inside the message, as the driver asks for 570.
std::vector<std::string>& DriverLog() {
    static std::vector<std::string> log;
    return log;
}

class TestDriver final : public host::CPMUnknown<kvn::IModule> {
public:
    using CPMUnknown::CPMUnknown;
    void Execute(ParameterBlock* block) override {
        block->status = 0;
        if (block->opcode == 402) {
            DriverLog().push_back("402 for " + std::to_string(kvn::GetAt<int32_t>(*block->reply, 4)) + " error " +
                                  std::to_string(block->reply->result) + " aborted " +
                                  std::to_string(kvn::GetAt<uint8_t>(*block->reply, 8)));
            return;
        }
        DriverLog().push_back(std::to_string(block->opcode) + " in");
        if (block->opcode == 306) {
            // The 530 sent from inside the 306 is the awaited request whose completion the
            // delivery modes place in time.
            Request step(530);
            SendToMerge(&step.block);
            DriverLog().push_back("530 returned");
        }
        DriverLog().push_back(std::to_string(block->opcode) + " out");
    }
};

class MergeStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        DriverLog().clear();
        driver_.Implementation<TestDriver>(0x7E5801).AddIn(
            host::kSessionBoss, {host::InterfaceBinding{kvn::IID_IDRIVERMODULE, host::ImplementationID{0x7E5801}}});
        host_ = std::make_unique<vdptest::TestHost>(vdptest::TestHostOptions{
            .plugIns = {vdptest::kMemoryPlugIn, kMergePlugIn}, .inProcessPlugIns = {&driver_}});
        control_ = host::InterfacePtr<kvn::IKVNMergeControl>(host::GetExecutionContextSession(),
                                                            kvn::IID_IKVNMERGECONTROL);
        memory_ = host::InterfacePtr<kvn::IKVNMemoryControl>(host::GetExecutionContextSession(),
                                                            kvn::IID_IKVNMEMORYCONTROL);
        ASSERT_TRUE(control_);
    }
    // There is no document here: interfaces are dropped before Shutdown, and the audit must then
    // be empty.
    void TearDown() override {
        control_.reset();
        memory_.reset();
        host_->Shutdown();
        EXPECT_TRUE((**host_).Audit().empty());
        host_.reset();
    }

    // The control sends the start-job message to the driver and returns its result. The delivery
    // cases show it arriving as 306.
    int32_t StartFromMerge() {
        kvn::DriverMessage start(kvn::kDriverStartJob);
        return control_->SendToDriver(&start.block);
    }

    vdptest::FakePlugIn driver_{"TestDriver"};
    std::unique_ptr<vdptest::TestHost> host_;
    host::InterfacePtr<kvn::IKVNMergeControl> control_;
    // This is the memory control interface, used for LiveBlocks and BadFrees. Tests fetch
    // IKVNMemory locally when they need Free.
    host::InterfacePtr<kvn::IKVNMemoryControl> memory_;
};

TEST_F(MergeStandInTest, TheWorkFolderIsAScratchFolderInAPathBlock) {
    const int32_t before = memory_->LiveBlocks();
    char* path = nullptr;
    Request request(537);
    // 537's only argument is the address where the path block is stored.
    kvn::PointerArgument(request.params, 584) = &path;
    SendToMerge(&request.block);
    EXPECT_EQ(request.block.status, 0);
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(memory_->LiveBlocks(), before + 1) << "the block comes from the shared memory service";
    const std::string folder = path;
    EXPECT_EQ(folder, control_->WorkFolder());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_NE(folder.find("kvn-merge-work-"), std::string::npos);
    host::InterfacePtr<kvn::IKVNMemory> memory(host::GetExecutionContextSession(), kvn::IID_IKVNMEMORY);
    memory->Free(path);
    EXPECT_EQ(memory_->BadFrees(), 0);

    // With the work folder set to empty, 537 leaves the caller's pointer null and allocates
    // nothing.
    control_->SetWorkFolder("");
    char* none = nullptr;
    Request noFolder(537);
    kvn::PointerArgument(noFolder.params, 584) = &none;
    SendToMerge(&noFolder.block);
    EXPECT_EQ(none, nullptr);

    // Every interface is dropped before shutting down. The folder is checked afterwards, since the
    // session's shutdown removes it.
    memory.reset();
    control_.reset();
    memory_.reset();
    host_->Shutdown();
    EXPECT_FALSE(fs::exists(folder)) << "the scratch folder goes with the session";
}

TEST_F(MergeStandInTest, AnswersVersionAndRegistration) {
    // Version 6.3 is answered by 401, and -1050 is what 305 writes back as its result.
    control_->SetVersion(6, 3);
    control_->SetAddDriverResult(-1050);
    Request version(401);
    // Status -2 and a null reply show that the answer sets status 0 itself and writes into the
    // params, never into the reply.
    version.block.status = -2;
    version.block.reply = nullptr;
    SendToMerge(&version.block);
    EXPECT_EQ(version.block.status, 0);
    EXPECT_EQ(kvn::GetAt<uint32_t>(version.params, 180), 6u);
    EXPECT_EQ(kvn::GetAt<uint32_t>(version.params, 184), 3u);

    // 305 carries a 232-byte record as its reply: the value at offset 12, a length-prefixed name
    // at 28 (4, "Name"), the sender code at 160, and the result written back at 0.
    uint8_t record[232] = {};
    kvn::PutAt(record, 12, int32_t{11003});
    record[28] = 4;
    std::memcpy(record + 29, "Name", 4);
    kvn::PutAt(record, 160, int32_t{0x41514D68});
    // The block's fields are status -1, opcode 305, the record as reply, and no params.
    ParameterBlock add{-1, 305, reinterpret_cast<ReplyRecord*>(record), nullptr};
    SendToMerge(&add);
    EXPECT_EQ(add.status, 0);
    EXPECT_EQ(kvn::GetAt<int32_t>(record, 0), -1050);
    ASSERT_EQ(control_->Registrations().size(), 1u);
    EXPECT_EQ(control_->Registrations()[0].name, "Name");
    EXPECT_EQ(control_->Registrations()[0].value, 11003);
    EXPECT_EQ(control_->Registrations()[0].senderCode, 0x41514D68);
    // One version check is recorded after the 401 and 305 above.
    EXPECT_EQ(control_->VersionChecks(), 1);
}

TEST_F(MergeStandInTest, RecordsTextsEventsAndRefusesUnknownRequests) {
    const char text[] = "Report text";
    // A length of 6 limits the recorded text to the first six characters, "Report".
    int32_t length = 6;
    Request message(1214);
    kvn::PointerArgument(message.params, 584) = const_cast<char*>(text);
    kvn::PointerArgument(message.params, 592) = &length;
    message.reply.senderCode = 0x41514D68;
    SendToMerge(&message.block);
    int32_t kind = 3;
    Request event(1223);
    // The event kind arrives by address; 3 is recorded as given.
    kvn::PointerArgument(event.params, 584) = &kind;
    SendToMerge(&event.block);
    Request unknown(9999);
    SendToMerge(&unknown.block);

    EXPECT_EQ(control_->DriverTexts(), std::vector<std::string>{"Report"});
    EXPECT_EQ(control_->JobEvents(), std::vector<int32_t>{3});
    // An unknown opcode gets status -1, yet it is still recorded in Received, as the third entry.
    EXPECT_EQ(unknown.block.status, -1);
    const auto received = control_->Received();
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[0].opcode, 1214);
    EXPECT_EQ(received[0].senderCode, 0x41514D68);
    EXPECT_EQ(received[2].opcode, 9999);
    // ClearRecords empties both the received list and the recorded texts.
    control_->ClearRecords();
    EXPECT_TRUE(control_->Received().empty());
    EXPECT_TRUE(control_->DriverTexts().empty());
}

TEST_F(MergeStandInTest, AcceptanceFillsThreeHandles) {
    // Completion delivery is set to manual before 570 is sent.
    control_->SetCompletionDelivery(kvn::CompletionDelivery::kManual);
    const int32_t before = memory_->LiveBlocks();
    void** handles[3] = {};
    Request accept(570);
    // The three handle outputs go in at 592, 600 and 608. Each one receives a handle that points
    // to a further block.
    for (size_t i = 0; i < 3; ++i) kvn::PointerArgument(accept.params, 592 + 8 * i) = &handles[i];
    SendToMerge(&accept.block);
    for (void** handle : handles) {
        ASSERT_NE(handle, nullptr);
        EXPECT_NE(*handle, nullptr);
    }
    // Six blocks: three handles and one block behind each. The inner block is freed before its
    // handle.
    EXPECT_EQ(memory_->LiveBlocks(), before + 6);
    host::InterfacePtr<kvn::IKVNMemory> memory(host::GetExecutionContextSession(), kvn::IID_IKVNMEMORY);
    for (void** handle : handles) {
        memory->Free(*handle);
        memory->Free(handle);
    }
}

// The driver's log expected right after StartFromMerge, and the completions still pending at that
// point.
struct DeliveryCase {
    const char* name;
    kvn::CompletionDelivery delivery;
    std::vector<std::string> log;  // after 306 was sent by the stand-in
    int32_t pendingAfterSend;
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const DeliveryCase& c, std::ostream* os) { *os << c.name; }

class CompletionDeliveryTest : public MergeStandInTest, public ::testing::WithParamInterface<DeliveryCase> {};

// Each awaited request gets exactly one completion, after the request
// returned (or inside it when asked) and before the host runs anything else.
TEST_P(CompletionDeliveryTest, DeliversOneCompletionPerAwaitedRequest) {
    const DeliveryCase& c = GetParam();
    control_->SetCompletionDelivery(c.delivery);
    // The completion for 530 carries error 4 and aborted 1, which is what the 402 log line shows.
    control_->SetCompletionAnswer(530, {4, 1});
    EXPECT_EQ(StartFromMerge(), 0);
    EXPECT_EQ(DriverLog(), c.log);
    EXPECT_EQ(control_->PendingCompletions(), c.pendingAfterSend);
    (**host_).RunIdle(1000);
    EXPECT_EQ(control_->PendingCompletions(), 0);
    EXPECT_EQ(std::count(DriverLog().begin(), DriverLog().end(), "402 for 530 error 4 aborted 1"),
              c.delivery == kvn::CompletionDelivery::kManual ? 0 : 1);
}

// AfterReturn logs the 402 after "306 out", and InsideCall logs it before "530 returned". The last
// argument names each instance by its case name.
INSTANTIATE_TEST_SUITE_P(
    Modes, CompletionDeliveryTest,
    ::testing::Values(
        DeliveryCase{"AfterReturn", kvn::CompletionDelivery::kAfterReturn,
                     {"306 in", "530 returned", "306 out", "402 for 530 error 4 aborted 1"}, 0},
        DeliveryCase{"InsideCall", kvn::CompletionDelivery::kInsideCall,
                     {"306 in", "402 for 530 error 4 aborted 1", "530 returned", "306 out"}, 0},
        DeliveryCase{"Manual", kvn::CompletionDelivery::kManual, {"306 in", "530 returned", "306 out"}, 0}),
    [](const ::testing::TestParamInfo<DeliveryCase>& info) { return std::string(info.param.name); });

// A request the driver sends on its own (from its idle run) is completed on a
// timer that falls due at once, before any later idle run.
TEST_F(MergeStandInTest, ARequestOutsideTheStandInsOwnMessageCompletesOnTheTimer) {
    // The test sends 531 itself rather than from inside a driver message, so its completion stays
    // pending and nothing reaches the driver until an idle run.
    Request step(531);
    SendToMerge(&step.block);
    EXPECT_EQ(control_->PendingCompletions(), 1);
    EXPECT_TRUE(DriverLog().empty());
    (**host_).RunIdle(0);
    EXPECT_EQ(DriverLog(), std::vector<std::string>{"402 for 531 error 0 aborted 0"});
    // Complete hands a completion for 533 to the driver at once and returns 0.
    EXPECT_EQ(control_->Complete(533, {0, 0}), 0);
    EXPECT_EQ(DriverLog().back(), "402 for 533 error 0 aborted 0");
}

}  // namespace

namespace {

// 1252 as the driver sends it: six arguments by address; the stand-in keeps
// them all and, when asked, copies the work folder's files as the message
// arrives (the driver deletes a zipped job file right after).
TEST_F(MergeStandInTest, DeliveryRecordsAllSixArgumentsAndKeepsTheWorkFolder) {
    // The job file is written into the work folder, and the keeper is a sibling folder named after
    // it with "-kept" added.
    const std::string work = control_->WorkFolder();
    std::ofstream(work + "/Mailing.vps") << "job file";
    const fs::path keeper = fs::path(work).parent_path() / (fs::path(work).filename().string() + "-kept");
    fs::create_directories(keeper);
    control_->SetWorkFolderKeeper(keeper.string());

    // Length-prefixed strings: 11 for "Mailing.vps" and 7 for "Press 1". The second and third
    // arguments are empty.
    uint8_t name[256] = {11, 'M', 'a', 'i', 'l', 'i', 'n', 'g', '.', 'v', 'p', 's'};
    uint8_t second[256] = {};
    uint8_t third[256] = {};
    char source[] = "/base/Mailing.zip";
    uint8_t printer[256] = {7, 'P', 'r', 'e', 's', 's', ' ', '1'};
    Request delivery(1252);
    kvn::PointerArgument(delivery.params, 584) = name;
    kvn::PointerArgument(delivery.params, 592) = second;
    kvn::PointerArgument(delivery.params, 600) = third;
    kvn::PointerArgument(delivery.params, 608) = source;
    // The slot at 616 is left null, so the report shows hasDelivered false.
    kvn::PointerArgument(delivery.params, 616) = nullptr;
    kvn::PointerArgument(delivery.params, 624) = printer;
    SendToMerge(&delivery.block);

    const std::vector<kvn::DeliveryReport> reports = control_->Deliveries();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].jobFileName, "Mailing.vps");
    EXPECT_EQ(reports[0].second, "");
    EXPECT_EQ(reports[0].third, "");
    EXPECT_TRUE(reports[0].hasSource);
    EXPECT_EQ(reports[0].source, "/base/Mailing.zip");
    EXPECT_FALSE(reports[0].hasDelivered);
    EXPECT_EQ(reports[0].printerName, "Press 1");
    // Only the source path is listed as delivered.
    EXPECT_EQ(control_->DeliveredFiles(), std::vector<std::string>{"/base/Mailing.zip"});
    // The keeper holds a copy of the job file taken when the message arrived.
    std::ifstream kept(keeper / "Mailing.vps");
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "job file");
    // The keeper lies outside the work folder, which goes away with the session, so the test
    // removes the keeper itself.
    fs::remove_all(keeper);
}

}  // namespace
