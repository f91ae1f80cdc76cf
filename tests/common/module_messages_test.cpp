// Routing module messages by code, the sender pattern and the script launch.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <new>
#include <sstream>

#include "common/module_messages.h"
#include "host/script_args.h"
#include "host/session.h"
#include "kvn/module_interface.h"
#include "support/fake_plugin.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace {

// A receiver on the session under the code 'AqmR', keeping a copy of what it got.
struct Received {
    // calls counts runs of RecordingModule::Execute; it lets a test show that a message reached
    // the receiver, or that it never did.
    int calls = 0;
    // The block and both records are copied on arrival, before Execute writes its status and
    // result, so they show exactly what the sender put in them.
    ParameterBlock block{};
    ReplyRecord reply{};
    ParamRecord params{};
    // The value Execute writes into the reply's result; a test sets it before sending to see how
    // the sender passes it back.
    int32_t answer = 0;
};
// The test never builds the module itself, so what the module receives is kept here; the fixture's
// SetUp resets it before each test.
Received gReceived;

class RecordingModule final : public host::CPMUnknown<kvn::IModule> {
public:
    using CPMUnknown::CPMUnknown;
    // The copies come first, so a test can see the sender's preset status of -1 before it is
    // overwritten with 0 here.
    void Execute(ParameterBlock* block) override {
        ++gReceived.calls;
        // Copying the block copies its reply and params pointers, not what they point at, so the
        // two records are copied on their own below.
        gReceived.block = *block;
        gReceived.reply = *block->reply;
        gReceived.params = *block->params;
        block->status = 0;
        block->reply->result = gReceived.answer;
    }
};

// Registers RecordingModule under one implementation ID and adds it to the session boss under one
// interface ID; a TestHost holding this plug-in is what lets kFoldwrightCode reach a receiver.
vdptest::FakePlugIn ReceiverPlugIn() {
    vdptest::FakePlugIn p("Receiver");
    p.Implementation<RecordingModule>(0x7E2001);
    p.AddIn(host::kSessionBoss, {{host::PMIID{0x1E6400}, host::ImplementationID{0x7E2001}}});
    return p;
}

// Checks byte by byte, so padding counts too; it shows that a record was zeroed whatever its
// memory held before.
bool AllZero(const void* bytes, size_t n) {
    const auto* b = static_cast<const uint8_t*>(bytes);
    return std::all_of(b, b + n, [](uint8_t v) { return v == 0; });
}

TEST(MessageRecordsTest, EveryRecordStartsZeroWhateverItsMemoryHeld) {
    // The storage is filled with 0xAB before placement new, so any byte the constructor failed to
    // zero would make AllZero fail.
    alignas(MessageRecords) uint8_t room[sizeof(MessageRecords)];
    std::memset(room, 0xAB, sizeof room);
    auto* message = new (room) MessageRecords(574);
    // The constructor presets the status to -1 and stores the opcode, and it points the block at
    // its own reply and params records.
    EXPECT_EQ(message->block.status, -1);
    EXPECT_EQ(message->block.opcode, 574);
    EXPECT_EQ(message->block.reply, &message->reply);
    EXPECT_EQ(message->block.params, &message->params);
    EXPECT_TRUE(AllZero(&message->reply, sizeof message->reply));
    EXPECT_TRUE(AllZero(&message->params, sizeof message->params));
    // Placement new on a stack array needs an explicit destructor call, not delete.
    message->~MessageRecords();
}

class ModuleMessagesTest : public ::testing::Test {
protected:
    // Resets the shared receiver state so that counts and copies from an earlier test cannot leak
    // into this one.
    void SetUp() override { gReceived = Received{}; }
};

TEST_F(ModuleMessagesTest, UnknownCodeLeavesTheBlockUntouched) {
    vdptest::TestHost h({});
    ModuleMessage message(42);
    // 'ZZZZ' is not a route. The entry answers -1 and leaves the status, the opcode and the reply
    // just as the constructor set them.
    EXPECT_EQ(CallPluginEntry(MakePluginCode("ZZZZ"), &message.block), -1);
    EXPECT_EQ(message.block.status, -1);
    EXPECT_EQ(message.block.opcode, 42);
    EXPECT_TRUE(AllZero(&message.reply, sizeof message.reply));
}

TEST_F(ModuleMessagesTest, TargetNotLoadedAnswersNotDelivered) {
    vdptest::TestHost h({});
    ModuleMessage message(7);
    // With no receiver plug-in loaded, the message is not delivered; the next line pins the low 16
    // bits of that answer to 0xF954.
    EXPECT_EQ(message.SendForResult(kFoldwrightCode), kMessageNotDelivered);
    EXPECT_EQ(static_cast<uint16_t>(kMessageNotDelivered), 0xF954);
    EXPECT_EQ(gReceived.calls, 0);
}

TEST_F(ModuleMessagesTest, DeliveredMessageAnswersTheLowSixteenBitsOfTheResult) {
    auto receiver = ReceiverPlugIn();
    vdptest::TestHost h({.inProcessPlugIns = {&receiver}});
    gReceived.answer = 0x12345;
    ModuleMessage message(1414);
    // The receiver answers 0x12345, and only the low 16 bits come back: 0x12345 & 0xFFFF = 0x2345.
    EXPECT_EQ(message.SendForResult(kFoldwrightCode), 0x2345);
    EXPECT_EQ(gReceived.calls, 1);
}

TEST_F(ModuleMessagesTest, EveryRecordIsZeroButWhatTheSenderFilled) {
    auto receiver = ReceiverPlugIn();
    vdptest::TestHost h({.inProcessPlugIns = {&receiver}});
    {
        // Leave stack garbage where the next message will live.
        ModuleMessage dirty(1);
        // Both records are filled with non-zero bytes and sent, then dropped at the closing brace,
        // so the next message may be built on the same stack bytes.
        std::memset(&dirty.params, 0xAB, sizeof dirty.params);
        std::memset(&dirty.reply, 0xCD, sizeof dirty.reply);
        dirty.SendForResult(kFoldwrightCode);
    }
    ModuleMessage message(99);
    message.params.longs[3] = 5;
    message.SendForResult(kFoldwrightCode);

    // The receiver's copy was taken before Execute set the status to 0, so it still holds the -1
    // the sender preset.
    EXPECT_EQ(gReceived.block.status, -1) << "the receiver sees the sender's preset";
    EXPECT_EQ(gReceived.block.opcode, 99);
    EXPECT_TRUE(AllZero(&gReceived.reply, sizeof gReceived.reply));
    // The expected record is zero apart from longs[3], and memcmp compares every byte, padding
    // included.
    ParamRecord expected{};
    expected.longs[3] = 5;
    EXPECT_EQ(std::memcmp(&gReceived.params, &expected, sizeof expected), 0);
}

// Each message leaves one "route" line: the sending plug-in, the code as
// four characters (ending early at a zero byte), the opcode and what came of it.
struct RouteLineCase {
    // name only labels the case. receiverLoaded chooses whether the host loads ReceiverPlugIn, and
    // line is the text the last "route" trace entry must hold.
    const char* name;
    bool receiverLoaded;
    PluginCode code;
    int32_t opcode;
    const char* line;
};

// gtest prints a parameter through PrintTo, so a failure names the case rather than dumping the
// struct's bytes.
void PrintTo(const RouteLineCase& c, std::ostream* out) { *out << c.name; }

class RouteLineTest : public ModuleMessagesTest, public ::testing::WithParamInterface<RouteLineCase> {};

TEST_P(RouteLineTest, TracesTheMessage) {
    const RouteLineCase& c = GetParam();
    auto receiver = ReceiverPlugIn();
    vdptest::TestHost h(c.receiverLoaded ? vdptest::TestHostOptions{.inProcessPlugIns = {&receiver}}
                                         : vdptest::TestHostOptions{});
    // The same code twice: the second line is put together from what the first kept.
    for (int i = 0; i < 2; ++i) {
        ModuleMessage message(c.opcode);
        CallPluginEntry(c.code, &message.block);
        // The assert guards the back() calls below, which would be undefined on an empty trace.
        ASSERT_FALSE(h->Trace().empty());
        EXPECT_EQ(h->Trace().back().category, "route");
        EXPECT_EQ(h->Trace().back().text, c.line);
    }
}

// The zero-byte case has a zero third byte, so its text stops after two characters and no closing
// quote is printed. The zero code prints nothing between the quotes. The opcode -2147483647 - 1 is
// written that way because 2147483648 does not fit an int.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RouteLineTest,
    ::testing::Values(
        RouteLineCase{"Delivered", true, kFoldwrightCode, 1414, "CommonTests -> 'AqmR' opcode 1414: delivered"},
        RouteLineCase{"TargetNotLoaded", false, kFoldwrightCode, 7, "CommonTests -> 'AqmR' opcode 7: target not loaded"},
        RouteLineCase{"NotARoute", true, MakePluginCode("ZZZZ"), 42,
                      "CommonTests -> 'ZZZZ' opcode 42: not a route of this plug-in"},
        RouteLineCase{"CodeEndsAtAZeroByte", true, 0x41420043, -2147483647 - 1,
                      "CommonTests -> 'AB opcode -2147483648: not a route of this plug-in"},
        RouteLineCase{"ZeroCode", true, 0, 0, "CommonTests -> ' opcode 0: not a route of this plug-in"}),
    [](const ::testing::TestParamInfo<RouteLineCase>& info) { return std::string(info.param.name); });

// A code's line is kept from one message to the next: each message still
// traces its own opcode and outcome, whatever the one before it traced.
TEST_F(ModuleMessagesTest, OneCodesLinesFollowEachMessagesOpcodeAndOutcome) {
    struct Step {
        bool receiverLoaded;
        int32_t opcode;
        const char* line;
    };
    // The opcode, its sign and the outcome change between steps, so a line kept from the step
    // before would show up as a mismatch: 57 follows 574, and -574 follows a not-loaded 574.
    const Step steps[] = {
        {true, 574, "CommonTests -> 'AqmR' opcode 574: delivered"},
        {true, 574, "CommonTests -> 'AqmR' opcode 574: delivered"},
        {true, 57, "CommonTests -> 'AqmR' opcode 57: delivered"},
        {true, 574, "CommonTests -> 'AqmR' opcode 574: delivered"},
        {false, 574, "CommonTests -> 'AqmR' opcode 574: target not loaded"},
        {false, -574, "CommonTests -> 'AqmR' opcode -574: target not loaded"},
        {true, -574, "CommonTests -> 'AqmR' opcode -574: delivered"},
        {true, 574, "CommonTests -> 'AqmR' opcode 574: delivered"},
        {true, 57, "CommonTests -> 'AqmR' opcode 57: delivered"},
    };
    // One receiver serves every step, and each step builds its own TestHost with or without it, so
    // delivery changes while the plug-in's kept line for the code stays.
    auto receiver = ReceiverPlugIn();
    for (const Step& step : steps) {
        vdptest::TestHost h(step.receiverLoaded ? vdptest::TestHostOptions{.inProcessPlugIns = {&receiver}}
                                                : vdptest::TestHostOptions{});
        ModuleMessage message(step.opcode);
        CallPluginEntry(kFoldwrightCode, &message.block);
        ASSERT_FALSE(h->Trace().empty());
        // The opcode is streamed with the failure to show which step went wrong.
        EXPECT_EQ(h->Trace().back().text, step.line) << "opcode " << step.opcode;
    }
}

TEST_F(ModuleMessagesTest, ManyCodesEachTraceTheirOwnLine) {
    auto receiver = ReceiverPlugIn();
    vdptest::TestHost h({.inProcessPlugIns = {&receiver}});
    for (uint32_t i = 0; i < 20; ++i) {
        // Adding i changes the code's last character: i = 10 gives ':' because '0' + 10 is ':', as
        // the expected text builds it.
        const PluginCode code = MakePluginCode("Zzz0") + static_cast<PluginCode>(i);
        ModuleMessage message(static_cast<int32_t>(i));
        CallPluginEntry(code, &message.block);
        const char c = static_cast<char>('0' + i);
        EXPECT_EQ(h->Trace().back().text, std::string("CommonTests -> 'Zzz") + c + "' opcode " + std::to_string(i) +
                                              ": not a route of this plug-in");
    }
    // A route still reaches its target after more codes than the plug-in keeps.
    ModuleMessage message(5);
    // A delivered route answers 0, even after 20 codes that were not routes.
    EXPECT_EQ(CallPluginEntry(kFoldwrightCode, &message.block), 0);
    EXPECT_EQ(gReceived.calls, 1);
    EXPECT_EQ(h->Trace().back().text, "CommonTests -> 'AqmR' opcode 5: delivered");
}

class LaunchScriptTest : public ModuleMessagesTest {
protected:
    // Builds a length-prefixed string: byte 0 holds strlen(text) and the text follows with no
    // terminator, so a name must stay under 256 bytes.
    static uint8_t* PString(const char* text, uint8_t (&buffer)[256]) {
        buffer[0] = static_cast<uint8_t>(std::strlen(text));
        std::memcpy(buffer + 1, text, buffer[0]);
        return buffer;
    }
};

TEST_F(LaunchScriptTest, WithoutTheLauncherAnswersFFFFAndLeavesTheOutsAlone) {
    vdptest::TestHost h({});
    uint8_t name[256];
    char sentinel[] = "caller's";
    char* text = sentinel;
    int32_t length = 77;
    // The sentinel pointer and the length of 77 would show any write to the outputs; without the
    // launcher plug-in the answer is 0xFFFF.
    EXPECT_EQ(LaunchScript(PString("job.sh", name), nullptr, &text, &length), 0xFFFF);
    EXPECT_EQ(text, sentinel);
    EXPECT_EQ(length, 77);
}

TEST_F(LaunchScriptTest, RunsAScriptWithTheScriptArgumentsAndReturnsItsOutput) {
    vdptest::TestHost h({.plugIns = {vdptest::kLauncherPlugIn}});
    vdptest::TempFolder scripts;
    // The space in the name checks that the launcher takes the whole name as one path.
    const std::string script = scripts / "echo args.sh";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\nprintf 'source=%s json=' \"$gJobSource\"\ncat\n";
    }
    // owner_all makes the script executable for its #! line.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    {
        host::InterfacePtr<host::IScriptArgs> args(
            static_cast<host::IScriptArgs*>(host::UtilsBoss::QueryUtils(host::IID_ISCRIPTARGS)));
        ASSERT_TRUE(args);
        // Clear drops any arguments left from before, so the JSON holds only the two set here.
        args->Clear();
        args->Set(host::PMString("gJobSource"), host::PMString("hotFolder"));
        args->Set(host::PMString("gJobJSON"), host::PMString("{\"a\":\"\xC3\xA9\"}"));
    }
    uint8_t name[256];
    char* text = nullptr;
    int32_t length = -1;
    const host::IDFile folder(scripts.path());
    // The expected text shows each script argument both as an environment variable ($gJobSource)
    // and in a JSON object on standard input, in the order set, with the inner JSON escaped and
    // its UTF-8 bytes kept as they were.
    ASSERT_EQ(LaunchScript(PString("echo args.sh", name), &folder, &text, &length), 0);
    ASSERT_NE(text, nullptr);
    const std::string expected =
        "source=hotFolder json={\"gJobSource\":\"hotFolder\",\"gJobJSON\":\"{\\\"a\\\":\\\"\xC3\xA9\\\"}\"}";
    EXPECT_EQ(std::string(text), expected);
    // The length counts the output's bytes without any terminator. The text is freed with
    // std::free, as LaunchScript's buffer is released here.
    EXPECT_EQ(length, static_cast<int32_t>(expected.size()));
    std::free(text);
}

TEST_F(LaunchScriptTest, FailingOrMissingScriptsGiveANonZeroStatus) {
    vdptest::TestHost h({.plugIns = {vdptest::kLauncherPlugIn}});
    vdptest::TempFolder scripts;
    const std::string script = scripts / "fail.sh";
    {
        std::ofstream out(script);
        out << "#!/bin/sh\necho failed\nexit 3\n";
    }
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const host::IDFile folder(scripts.path());
    uint8_t name[256];
    char* text = nullptr;
    int32_t length = 0;
    // The script's exit code of 3 comes back as the status, and its output is still returned.
    EXPECT_EQ(LaunchScript(PString("fail.sh", name), &folder, &text, &length), 3);
    ASSERT_NE(text, nullptr) << "a failed run's output still reaches callers that log it";
    EXPECT_STREQ(text, "failed\n");
    std::free(text);
    // Clearing text first lets the next check show that a missing script writes no output and
    // answers 0xFFFF.
    text = nullptr;
    EXPECT_EQ(LaunchScript(PString("missing.sh", name), &folder, &text, &length), 0xFFFF);
    EXPECT_EQ(text, nullptr);
}

// Scripts that would hold their caller for ever. Each starts a child
// (writing its process id beside itself) and then does what `tail` says;
// each is stopped at the time limit with the child, and the call answers as
// not run, which the imposition call reads as "Unable to launch".
struct EndlessScriptCase {
    // name labels the case; child and tail are shell lines pasted into the script before and after
    // the line that records the child's process ID.
    const char* name;
    const char* child;  // how the child is started
    const char* tail;
};
void PrintTo(const EndlessScriptCase& c, std::ostream* os) { *os << c.name; }

class EndlessScriptTest : public LaunchScriptTest, public ::testing::WithParamInterface<EndlessScriptCase> {};

// True when the process is gone, or dying: a zombie, exiting, or with
// SIGKILL pending (/proc/PID/stat: the state and the flags follow the name).
bool Stopped(const std::string& pid) {
    // A missing stat file means the process is gone, so a failed getline returns true.
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    // The name is read after the last ')' because a command name may itself hold spaces or ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 1));
    std::string state;
    unsigned long long skipped = 0, flags = 0;
    // After the name come the state, five fields that are skipped (ppid, pgrp, session, tty_nr,
    // tpgid), and then the flags word.
    fields >> state >> skipped >> skipped >> skipped >> skipped >> skipped >> flags;
    constexpr unsigned long long kExiting = 0x4;  // PF_EXITING
    if (state == "Z" || state == "X" || (flags & kExiting) != 0) return true;
    std::ifstream status("/proc/" + pid + "/status");
    // Signal n is bit n-1 of the hex mask, so SIGKILL (9) is 0x100; substr(7) skips the
    // seven-character "ShdPnd:" or "SigPnd:" prefix.
    for (std::string line; std::getline(status, line);)
        // SIGKILL is signal 9: bit 8 of the pending masks.
        if (line.rfind("ShdPnd:", 0) == 0 || line.rfind("SigPnd:", 0) == 0)
            if ((std::stoull(line.substr(7), nullptr, 16) & 0x100) != 0) return true;
    return false;
}

TEST_P(EndlessScriptTest, IsStoppedAtTheTimeLimitWithItsChildren) {
    vdptest::TestHost h({.plugIns = {vdptest::kLauncherPlugIn}});
    host::InterfacePtr<kvn::IScriptLauncherControl> control(host::GetExecutionContextSession(),
                                                            kvn::IID_ISCRIPTLAUNCHERCONTROL);
    ASSERT_TRUE(control);
    // A 200 ms limit keeps the three endless cases short.
    control->SetTimeLimit(std::chrono::milliseconds(200));
    vdptest::TempFolder scripts;
    const std::string script = scripts / "endless.sh";
    // $! is the background child's PID; dirname "$0" puts child.pid beside the script, where the
    // test reads it back.
    std::ofstream(script) << "#!/bin/sh\n" << GetParam().child << " &\necho $! > \"$(dirname \"$0\")/child.pid\"\n"
                          << GetParam().tail << "\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const host::IDFile folder(scripts.path());
    uint8_t name[256];
    char* text = nullptr;
    int32_t length = 0;
    // Even the case that echoed "partial" answers 0xFFFF with no text: output from a run stopped
    // at the limit is not returned.
    EXPECT_EQ(LaunchScript(PString("endless.sh", name), &folder, &text, &length), 0xFFFF);
    EXPECT_EQ(text, nullptr);
    std::string child;
    std::ifstream(scripts / "child.pid") >> child;
    ASSERT_FALSE(child.empty());
    EXPECT_TRUE(Stopped(child)) << "the child " << child << " still runs";
    ::kill(std::stoi(child), SIGKILL);  // whatever happened, nothing is left behind
}

// The three cases: the script waits for ever; the script exits at once while its child keeps the
// inherited output open; and the child's output goes to /dev/null while the script closes its own
// output and waits.
INSTANTIATE_TEST_SUITE_P(
    Scripts, EndlessScriptTest,
    ::testing::Values(EndlessScriptCase{"NeverEnds", "sleep 600", "wait"},
                      EndlessScriptCase{"LeavesAChildHoldingItsOutput", "sleep 600", "echo partial; exit 0"},
                      EndlessScriptCase{"ClosesItsOutputAndGoesOn", "sleep 600 >/dev/null", "exec >&-; wait"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LaunchScriptTest, CannedReplyAnswersWithoutRunningAnything) {
    vdptest::TestHost h({.plugIns = {vdptest::kLauncherPlugIn}});
    host::InterfacePtr<kvn::IScriptLauncherControl> control(host::GetExecutionContextSession(),
                                                            kvn::IID_ISCRIPTLAUNCHERCONTROL);
    ASSERT_TRUE(control);
    // With a canned reply of status 0 and fixed text, the call answers at once and no script runs.
    control->SetCannedReply(0, "{\"Result\":0}");
    uint8_t name[256];
    char* text = nullptr;
    int32_t length = 0;
    EXPECT_EQ(LaunchScript(PString("KVN Foldwright.jsxbin", name), nullptr, &text, &length), 0);
    EXPECT_STREQ(text, "{\"Result\":0}");
    // 12 is the byte count of {"Result":0}.
    EXPECT_EQ(length, 12);
    std::free(text);
    EXPECT_EQ(control->RunCount(), 1);
    // The call is still counted, and with no folder the name is looked up under the app folder's
    // Scripts.
    EXPECT_EQ(control->LastScriptPath(), h.AppFolder() + "/Scripts/KVN Foldwright.jsxbin");
}

}  // namespace
