// The heartbeat against a real engine, ticking on the host's virtual clock.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include "engine_post.h"
#include "heartbeat.h"
#include "jolex_prefs.h"
#include "jolex_test_support.h"
#include "local_address.h"
#include "run_state.h"
#include "support/test_engine.h"

namespace jolextest {
namespace {

using vdptest::TestEngine;

// Prints the members of a JSON object, one per line: name, the value's type, the value.
constexpr const char* kJsonReader = R"PY(
import sys, json
message = json.loads(sys.stdin.read() if len(sys.argv) < 2 else sys.argv[1])
for name, value in message.items():
    print(name, type(value).__name__, json.dumps(value, ensure_ascii=False))
)PY";

// Each test starts from the settings made here: the engine is the local test engine, ticks are
// 1000 ms apart, and a post goes out on every second tick. The engine's instancePort of 8123 is
// the value the message reports back, not the port the post is sent to.
class HeartbeatTest : public JolexTest {
protected:
    void SetUp() override {
        JolexTest::SetUp();
        UseEngine(engine_.Port());
        Prefs().engine.tickInterval = 1000;
        Prefs().engine.tickCount = 2;
        Prefs().engine.instancePort.Set("8123");
    }
    // Pulls the status value out of each request body the engine received, in the order they
    // arrived. The offset 10 is the length of the text "status":" including its quotes, so the
    // value runs from there up to the next quote. A body with no status gives "?".
    std::vector<std::string> Statuses() const {
        std::vector<std::string> statuses;
        for (const auto& r : engine_.Requests()) {
            const size_t at = r.body.find("\"status\":\"");
            statuses.push_back(at == std::string::npos ? "?" : r.body.substr(at + 10, r.body.find('"', at + 10) - at - 10));
        }
        return statuses;
    }
    TestEngine engine_;
};

// An empty engine type has to come out as "Server". The engine name holds quotes and a backslash,
// which checks that the message escapes them.
TEST_F(HeartbeatTest, TheMessageHasElevenStringMembersInOrder) {
    Prefs().engine.type.Set("");
    Prefs().engine.engineName.Set("Eng \"one\" \\ two");
    CommunicationMethods() = {"hotFolder", "soap"};
    const std::string message = BuildHeartbeatMessage(true);
    // Compact: exactly what a JSON writer without white space makes of it.
    EXPECT_EQ(RunPython("import sys, json\nsys.stdout.write(json.dumps(json.loads(sys.argv[1]), separators=(',', ':')))",
                        {message}),
              message);
    // kJsonReader prints members in the order the parsed object keeps them, so this text fixes
    // both the order and the count of eleven. Every member except communicationMethod must parse
    // as a string.
    const std::string expected =
        "engineName str \"Eng \\\"one\\\" \\\\ two\"\n"
        "communicationMethod list [\"hotFolder\", \"soap\"]\n"
        "instancePort str \"8123\"\n"
        "instanceHost str \"" + LocalIPv4Text() + "\"\n"
        "hotFolder str \"HotFolders\\\\Pellmora\"\n"
        "platform str \"Windows\"\n"
        "type str \"Server\"\n"
        "soapScriptPath str \"C:\\\\blah\\\\where\\\\script.jsx\"\n"
        "status str \"readyForJob\"\n"
        "orderCode str \"" + Prefs().engine.orderCode.Str() + "\"\n"
        "tallowgrainVersion str \"12.3.4\"\n";
    // Each backslash in the preference values shows doubled here because json.dumps escapes it
    // again when it prints the value.
    EXPECT_EQ(RunPython(kJsonReader, {message}), expected);

    // A stopping message is built with false. It takes the changed type and an empty method list,
    // and it carries the shuttingDown status.
    Prefs().engine.type.Set("Desktop");
    CommunicationMethods().clear();
    const std::string stopping = BuildHeartbeatMessage(false);
    EXPECT_NE(stopping.find("\"communicationMethod\":[]"), std::string::npos);
    EXPECT_NE(stopping.find("\"type\":\"Desktop\""), std::string::npos);
    EXPECT_NE(stopping.find("\"status\":\"shuttingDown\""), std::string::npos);
}

TEST_F(HeartbeatTest, PostsAtStartOnEveryTickCountAndAtStop) {
    // Every post gets the same answer, so the log entry for the reply can be predicted.
    engine_.Answer(200, "{\"ack\":1}");
    // The start posts once at once, before any tick, and returns 0.
    EXPECT_EQ(StartHeartbeat(), 0);
    ASSERT_EQ(engine_.Requests().size(), 1u);
    const vdptest::EngineRequest first = engine_.Requests()[0];
    EXPECT_EQ(first.requestLine, "POST /API/Heartbeat HTTP/1.1");
    // The header must be sent exactly once and must equal the body's byte count.
    EXPECT_EQ(first.HeaderValues("Content-Length"), std::vector<std::string>{std::to_string(first.body.size())});
    EXPECT_EQ(first.body, BuildHeartbeatMessage(true));

    // Ticks 1 to 6, one second apart: posts on ticks 2, 4 and 6.
    for (int tick = 1; tick <= 6; ++tick) {
        // Each 1000 ms run is one tick. The count 1 + tick/2 gives 1 after tick 1, 2 after tick 2
        // and 4 after tick 6: the start post plus one post for every second tick.
        Host().RunIdle(1000);
        EXPECT_EQ(engine_.Requests().size(), 1u + static_cast<size_t>(tick / 2)) << "after tick " << tick;
    }
    // The stop posts the shuttingDown message at once, which makes five requests in all.
    EXPECT_EQ(StopHeartbeat(), 0);
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"readyForJob", "readyForJob", "readyForJob", "readyForJob",
                                                   "shuttingDown"}));
    EXPECT_FALSE(HeartbeatRunning());
    // After the stop no timer is left, so five more seconds bring no further post.
    Host().RunIdle(5000);
    EXPECT_EQ(engine_.Requests().size(), 5u);
    // Only the start logs.
    EXPECT_EQ(Log(), (std::vector<std::string>{"creating heartbeat message", BuildHeartbeatMessage(true),
                                              "sending message to heartbeat url", "{\"ack\":1}",
                                              "starting the heartbeat callback timer"}));
}

// A 500 reply counts as an answer, not a failure. Its body is logged in the reply's place, and two
// ticks later the tick-2 post still goes out.
TEST_F(HeartbeatTest, AnEngineErrorReplyIsLoggedAndTheHeartbeatRuns) {
    engine_.Answer(500, "{\"error\":\"busy\"}");
    EXPECT_EQ(StartHeartbeat(), 0);
    ASSERT_EQ(Log().size(), 5u);
    EXPECT_EQ(Log()[3], "{\"error\":\"busy\"}");
    Host().RunIdle(2000);
    EXPECT_EQ(engine_.Requests().size(), 2u);
}

// The reply is within kReplyLimitBytes, so it is no failure and the log keeps five entries. Only
// its first kReplyLogLimitBytes bytes are quoted, and the "tail" is dropped.
TEST_F(HeartbeatTest, TheLogQuotesOnlyTheStartOfALongReply) {
    engine_.Answer(200, std::string(kReplyLogLimitBytes, 'a') + "tail");
    EXPECT_EQ(StartHeartbeat(), 0);
    ASSERT_EQ(Log().size(), 5u);
    EXPECT_EQ(Log()[3], std::string(kReplyLogLimitBytes, 'a'));
}

// A reply one byte over kReplyLimitBytes makes the transfer fail with curl's write error. The part
// received is still quoted, and the failure entry comes before the timer entry, making six
// entries.
TEST_F(HeartbeatTest, AReplyBeyondTheLimitIsLoggedAsAFailedPost) {
    engine_.Answer(200, std::string(kReplyLimitBytes + 1, 'a'));
    EXPECT_EQ(StartHeartbeat(), 0);
    ASSERT_EQ(Log().size(), 6u);
    EXPECT_EQ(Log()[3], std::string(kReplyLogLimitBytes, 'a'));
    // The failure text is kReplyTooLongText followed directly by curl's own message for
    // CURLE_WRITE_ERROR.
    EXPECT_EQ(Log()[4], std::string("heartbeat post failed: ") + kReplyTooLongText +
                            curl_easy_strerror(CURLE_WRITE_ERROR));
    EXPECT_EQ(Log()[5], "starting the heartbeat callback timer");
}

TEST_F(HeartbeatTest, ARefusedPortIsLoggedAndTheHeartbeatKeepsTicking) {
    // queue.instancePort is where the post is sent, unlike engine.instancePort, which only appears
    // in the message. A tick count of 1 makes every tick post.
    Prefs().queue.instancePort.Set(std::to_string(vdptest::RefusingPort()));
    Prefs().engine.tickCount = 1;
    EXPECT_EQ(StartHeartbeat(), 0);
    ASSERT_EQ(Log().size(), 5u);
    // When the connection is refused, curl's error text is logged in the reply's place.
    EXPECT_EQ(Log()[3], "Couldn't connect to server");
    Host().RunIdle(3000);
    EXPECT_TRUE(HeartbeatRunning());
    // Pointing the engine back: the next tick reaches it.
    Prefs().queue.instancePort.Set(std::to_string(engine_.Port()));
    Host().RunIdle(1000);
    EXPECT_EQ(engine_.Requests().size(), 1u);
}

TEST_F(HeartbeatTest, WithoutAHostTheStartLogsAnEmptyReplyAndTicks) {
    // With no host the post cannot go anywhere, yet the start still logs five entries, with an
    // empty reply, and the timer runs.
    Prefs().queue.instanceHost.Set("");
    EXPECT_EQ(StartHeartbeat(), 0);
    ASSERT_EQ(Log().size(), 5u);
    EXPECT_EQ(Log()[3], "");
    EXPECT_TRUE(HeartbeatRunning());
}

TEST_F(HeartbeatTest, StartWhileRunningAndStopWhileStoppedChangeNothing) {
    // A stop with nothing running returns -1 and sends no shuttingDown post.
    EXPECT_EQ(StopHeartbeat(), -1);
    EXPECT_TRUE(engine_.Requests().empty());
    EXPECT_EQ(StartHeartbeat(), 0);
    // A second start is refused with a log entry and does not post again.
    EXPECT_EQ(StartHeartbeat(), -1);
    EXPECT_EQ(Log().back(), "engine heartbeat not started; heartbeat timer already exists");
    EXPECT_EQ(engine_.Requests().size(), 1u);
}

// The tick count is kept in RunState and is not reset by a stop. With a count of 3, the two ticks
// before the stop post nothing, and the first tick after the restart is tick 3, which posts.
TEST_F(HeartbeatTest, TheTickCounterSurvivesAStopAndStart) {
    Prefs().engine.tickCount = 3;
    StartHeartbeat();
    Host().RunIdle(2000);  // ticks 1 and 2: no post
    StopHeartbeat();
    EXPECT_EQ(RunState().heartbeatTicks, 2);
    StartHeartbeat();
    Host().RunIdle(1000);  // tick 3 counts on from 2
    // In order: the first start, the stop, the restart, then tick 3.
    EXPECT_EQ(Statuses(), (std::vector<std::string>{"readyForJob", "shuttingDown", "readyForJob", "readyForJob"}));
}

}  // namespace
}  // namespace jolextest
