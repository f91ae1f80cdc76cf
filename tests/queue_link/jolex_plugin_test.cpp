// Jolex as the host loads it: start-up, the first idle run, the module
// opcodes through 'AqmH' and shutdown, with a real engine on 127.0.0.1.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "common/module_messages.h"
#include "host/file_chooser.h"
#include "host/scripting_prefs.h"
#include "host/session.h"
#include "jolex_test_support.h"
#include "kvn/module_interface.h"
#include "support/test_engine.h"

namespace jolextest {
namespace {

namespace fs = std::filesystem;
using vdptest::TestEngine;
using vdptest::TestHost;

// The interface ID that Send uses to reach Jolex's module.
constexpr host::PMIID kJolexModule{0x1A7300};
// The idle task's ID. The last test withholds it from the session.
constexpr host::PMIID kJolexIdleTask{0x1A7302};

// Engine autoStart follows engineAutoStart. A post lands on API/Heartbeat, or on API/Job for a
// status post with no URL given. `base` is the base folder path, and `extra` is inserted among the
// folderWatcher settings just before the mappings. The folder watcher never starts on its own
// here.
std::string PrefsXml(uint16_t port, bool engineAutoStart, const std::string& base = "", const std::string& extra = "") {
    return "<?xml version=\"1.0\" ?><configuration><signature>Jolex</signature><version>114</version>"
           "<engine><autoStart>" + std::string(engineAutoStart ? "TRUE" : "FALSE") +
           "</autoStart><tickInterval>1000</tickInterval><tickCount>2</tickCount>"
           "<communicationMethods><communicationMethod>hotFolder</communicationMethod></communicationMethods>"
           "<hotFolder>hot</hotFolder></engine>"
           "<queue><instanceHost>127.0.0.1</instanceHost><instancePort>" + std::to_string(port) +
           "</instancePort><heartbeatPath>API/Heartbeat</heartbeatPath><enqueueJobPath>API/Job</enqueueJobPath>"
           "<baseFolderPath>" + base + "</baseFolderPath></queue>"
           "<folderWatcher><autoStart>FALSE</autoStart><tickInterval>1</tickInterval>" + extra +
           "<mappings><map ext=\"json\" script=\"job.sh\"/></mappings></folderWatcher></configuration>";
}

class JolexPlugInTest : public ::testing::Test {
protected:
    // Loads the memory service, the launcher and Jolex; `prefs` (when not
    // empty) is the site's file in the roaming configuration folder.
    void Start(const std::string& prefs, std::vector<host::PMIID> withheld = {}) {
        // The host is made with startup off so the prefs file can be written into its roaming
        // folder before Startup reads it.
        host_ = std::make_unique<TestHost>(vdptest::TestHostOptions{
            .plugIns = {vdptest::kMemoryPlugIn, vdptest::kLauncherPlugIn, vdptest::kJolexPlugIn},
            .withheldSessionInterfaces = std::move(withheld),
            .startup = false});
        if (!prefs.empty()) WriteFile(PrefsPath(), prefs);
        (*host_)->Startup();
    }
    // Destroying the host unloads the plug-ins before the next test makes its own.
    void TearDown() override { host_.reset(); }

    host::Host& Host() { return **host_; }
    std::string Base() const { return host_->RoamingFolder() + "/Corvane"; }
    std::string PrefsPath() const { return Base() + "/Config/KVN Jolex.prf"; }
    std::vector<std::string> Log() const { return LogMessages(Base() + "/Logs/JolexWatchedFolderLog.txt"); }

    // Sends `message` to Jolex as another plug-in would; answers the status word.
    int32_t Send(ModuleMessage& message) {
        host::InterfacePtr<kvn::IModule> module(host::GetExecutionContextSession(), kJolexModule);
        EXPECT_TRUE(module);
        if (module) module->Execute(&message.block);
        return message.block.status;
    }
    // A message carrying only an opcode, with default parameters.
    int32_t Send(int32_t opcode) {
        ModuleMessage message(opcode);
        return Send(message);
    }
    size_t Alerts(host::CAlert::Kind kind, const std::string& key) {
        size_t n = 0;
        // An alert counts only when both its kind and its key match.
        for (const auto& a : Host().Alerts()) n += a.kind == kind && a.key == key;
        return n;
    }

    std::unique_ptr<TestHost> host_;
};

TEST_F(JolexPlugInTest, StartUpWritesThePrefsSetsScriptingAndAnnouncesItself) {
    // With no prefs file, start-up writes a default one, shows the running alert once and sets the
    // workspace to interact with all.
    Start("");
    EXPECT_TRUE(fs::exists(PrefsPath()));
    EXPECT_NE(ReadFile(PrefsPath()).find("<signature>Jolex</signature>"), std::string::npos);
    EXPECT_EQ(Alerts(host::CAlert::Kind::Information, "0x1A7300kKVNJolexServerRunning"), 1u);
    host::InterfacePtr<host::IPMUnknown> workspace(host::GetExecutionContextSession()->QueryWorkspace());
    host::InterfacePtr<host::IScriptingPrefs> scripting(workspace.get(), host::IID_ISCRIPTINGPREFS);
    ASSERT_TRUE(scripting) << "the workspace lacks interface 0x7708";
    EXPECT_EQ(scripting->GetUserInteractionLevel(), host::kInteractWithAll);
}

TEST_F(JolexPlugInTest, AForeignFileIsWarnedAboutKeptAndReplaced) {
    // A file signed by something other than Jolex is kept as .bak, warned about once and replaced
    // by a Jolex file.
    Start("<?xml version=\"1.0\" ?><configuration><signature>Other</signature><version>114</version></configuration>");
    EXPECT_EQ(Alerts(host::CAlert::Kind::Warning, "0x1A7300kJolexPrefsResetWarningKey"), 1u);
    EXPECT_NE(ReadFile(PrefsPath() + ".bak").find("Other"), std::string::npos);
    EXPECT_NE(ReadFile(PrefsPath()).find("<signature>Jolex</signature>"), std::string::npos);
}

TEST_F(JolexPlugInTest, TheFirstIdleRunStartsOnlyOnce) {
    Start("");
    // Five seconds of idle time log the two "not started" entries once only, so the start-up
    // checks happen on the first idle run and never again.
    Host().RunIdle(5000);
    EXPECT_EQ(Log(), (std::vector<std::string>{"engine heartbeat not started; autoStart is FALSE",
                                              "folder watcher not started; autoStart is FALSE"}));
}

TEST_F(JolexPlugInTest, AnAutoStartedHeartbeatRunsUntilShutdown) {
    TestEngine engine;
    engine.Answer(200, "{\"ok\":1}");
    Start(PrefsXml(engine.Port(), true));
    // The first idle run starts the heartbeat, and its start post goes out straight away.
    Host().RunIdle(0);  // the first idle run
    ASSERT_EQ(engine.Requests().size(), 1u);
    EXPECT_EQ(engine.Requests()[0].requestLine, "POST /API/Heartbeat HTTP/1.1");
    Host().RunIdle(4000);  // ticks 1 to 4: posts on 2 and 4
    EXPECT_EQ(engine.Requests().size(), 3u);
    // Shutdown stops the heartbeat, and the stop sends the fourth post, shuttingDown.
    host_->Shutdown();
    const auto requests = engine.Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_NE(requests[3].body.find("\"status\":\"shuttingDown\""), std::string::npos);
    const auto log = Log();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[0], "creating heartbeat message");
    EXPECT_EQ(log[2], "sending message to heartbeat url");
    EXPECT_EQ(log[3], "{\"ok\":1}");
    EXPECT_EQ(log[4], "starting the heartbeat callback timer");
    EXPECT_EQ(log[5], "folder watcher not started; autoStart is FALSE");
    // An empty audit means the shutdown left no timer or other resource open.
    EXPECT_TRUE(Host().Audit().empty()) << Host().Audit().front();
}

TEST_F(JolexPlugInTest, StatusPostsPassTheBodyAndBringTheReplyBack) {
    TestEngine engine;
    engine.Answer(200, "{\"status\":\"canceling\"}");
    Start(PrefsXml(engine.Port(), false));
    const std::string json = "{\"job\":\"J-1\",\"progress\":42,\"name\":\"r\xC3\xA9sum\xC3\xA9\"}";
    host::PMString body(json), reply, url;
    // Parameter 0 is the body, 1 receives the reply, and 2 is the URL, where empty means the job
    // path from the prefs. The reply record is filled with 0xAB and compared afterwards, which
    // checks that this opcode leaves it untouched.
    ModuleMessage message(0x502);
    std::memset(&message.reply, 0xAB, sizeof message.reply);
    const ReplyRecord before = message.reply;
    message.params.pointers[0] = &body;
    message.params.pointers[1] = &reply;
    message.params.pointers[2] = &url;  // empty: Jolex's own job path
    EXPECT_EQ(Send(message), 0);
    EXPECT_EQ(reply.GetUTF8String(), "{\"status\":\"canceling\"}");
    EXPECT_EQ(std::memcmp(&before, &message.reply, sizeof before), 0);
    ASSERT_EQ(engine.Requests().size(), 1u);
    EXPECT_EQ(engine.Requests()[0].requestLine, "POST /API/Job HTTP/1.1");
    EXPECT_EQ(engine.Requests()[0].body, json);

    // A URL given as host:port/path replaces the job path. A null reply pointer is allowed: the
    // post still goes out and its reply is dropped.
    url.SetString("127.0.0.1:" + std::to_string(engine.Port()) + "/API/Status");
    message.params.pointers[1] = nullptr;
    EXPECT_EQ(Send(message), 0);
    EXPECT_EQ(engine.Requests().back().requestLine, "POST /API/Status HTTP/1.1");

    // With no body, or no parameter block at all, the opcode returns -1 and nothing is posted.
    message.params.pointers[0] = nullptr;
    EXPECT_EQ(Send(message), -1);
    ModuleMessage bare(0x502);
    bare.block.params = nullptr;
    EXPECT_EQ(Send(bare), -1);
    EXPECT_EQ(engine.Requests().size(), 2u);
    // Relayed posts log nothing.
    EXPECT_TRUE(Log().empty());
}

TEST_F(JolexPlugInTest, OpcodesOutsideTheTableAnswerMinusOneAndTouchNothing) {
    Start("");
    // 0x4FF and 0x508 lie just outside the opcodes this file uses, next to 0 and -1. Each must
    // return -1 and leave the reply record unchanged.
    for (int32_t opcode : {0x4FF, 0x508, 0, -1}) {
        ModuleMessage message(opcode);
        std::memset(&message.reply, 0x5A, sizeof message.reply);
        const ReplyRecord before = message.reply;
        EXPECT_EQ(Send(message), -1) << opcode;
        EXPECT_EQ(std::memcmp(&before, &message.reply, sizeof before), 0) << opcode;
    }
}

TEST_F(JolexPlugInTest, HeartbeatStartAndStopAnswerWhetherTheyDidAnything) {
    TestEngine engine;
    Start(PrefsXml(engine.Port(), false));
    // 0x501 stops and 0x500 starts, each returning 0 only when it changed something. That makes
    // exactly two posts, the start and the stop.
    EXPECT_EQ(Send(0x501), -1);
    EXPECT_EQ(Send(0x500), 0);
    EXPECT_EQ(Send(0x500), -1);
    EXPECT_EQ(Log().back(), "engine heartbeat not started; heartbeat timer already exists");
    EXPECT_EQ(Send(0x501), 0);
    EXPECT_EQ(Send(0x501), -1);
    EXPECT_EQ(engine.Requests().size(), 2u);  // the start and the stop
}

TEST_F(JolexPlugInTest, AWatcherStartedTwiceTicksOnce) {
    vdptest::TempFolder work;
    fs::create_directories(work / "hot");
    for (int i = 0; i < 4; ++i) WriteFile(work / ("hot/j" + std::to_string(i) + ".json"), "{}");
    // The engine port refuses connections, so the heartbeat cannot interfere. The launcher's
    // canned reply means job.sh never has to exist.
    Start(PrefsXml(vdptest::RefusingPort(), false, work.path() + "/"));
    host::InterfacePtr<kvn::IScriptLauncherControl> launcher(host::GetExecutionContextSession(),
                                                              kvn::IID_ISCRIPTLAUNCHERCONTROL);
    ASSERT_TRUE(launcher);
    launcher->SetCannedReply(0, "ok");
    EXPECT_EQ(Send(0x504), 0);
    EXPECT_EQ(Send(0x504), 0);
    // The second 0x504 adds no second timer: three seconds give one look and then two jobs. After
    // 0x505, nothing more runs.
    Host().RunIdle(3000);  // a look, then one job per second
    EXPECT_EQ(launcher->RunCount(), 2);
    EXPECT_EQ(Send(0x505), 0);
    Host().RunIdle(3000);
    EXPECT_EQ(launcher->RunCount(), 2);
    launcher->ClearCannedReply();
}

TEST_F(JolexPlugInTest, TheBaseFolderPathIsCopiedOut) {
    // Port 1 is never used, since the heartbeat does not start on its own.
    Start(PrefsXml(1, false, "/srv/queue/"));
    host::PMString out("x");
    ModuleMessage message(0x506);
    message.params.pointers[0] = &out;
    EXPECT_EQ(Send(message), 0);
    EXPECT_EQ(out.GetUTF8String(), "/srv/queue/");
    // Without a string to fill, 0x506 still returns 0.
    EXPECT_EQ(Send(0x506), 0);  // no string to fill
}

TEST_F(JolexPlugInTest, DialogAndChooserOnAServerAnswerZero) {
    Start("");
    host::FileChooserAnswers::Clear();
    EXPECT_EQ(Send(0x507), 0);
    EXPECT_EQ(Send(0x503), 0);  // nobody chose a file
    EXPECT_EQ(host::FileChooserAnswers::ShownCount(), 1);
}

// Without the idle task start-up ends early, yet a heartbeat started by a
// message must not keep a timer running into the unloaded library.
TEST_F(JolexPlugInTest, AShutdownWithoutTheIdleTaskStillStopsTheTimers) {
    // With the idle task withheld, start-up ends before the prefs are written or the running alert
    // is shown. A heartbeat can still be started by a message, and the shutdown has to stop its
    // timer.
    Start("", {kJolexIdleTask});
    EXPECT_FALSE(fs::exists(PrefsPath()));
    EXPECT_EQ(Alerts(host::CAlert::Kind::Information, "0x1A7300kKVNJolexServerRunning"), 0u);
    EXPECT_EQ(Send(0x500), 0);
    host_->Shutdown();
    const auto problems = Host().Audit();
    EXPECT_TRUE(problems.empty()) << problems.front();
}

}  // namespace
}  // namespace jolextest
