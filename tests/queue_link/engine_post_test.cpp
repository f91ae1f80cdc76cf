// Posting to the engine: URL forming, the override file, the exact request on
// the wire (HTTP and HTTPS against a real engine on 127.0.0.1) and failures.
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <filesystem>

#include "connect_settings.h"
#include "engine_post.h"
#include "jolex_prefs.h"
#include "jolex_test_support.h"
#include "support/test_engine.h"

namespace jolextest {
namespace {

using vdptest::EngineRequest;
using vdptest::TestEngine;

// Post turns plain strings into PMStrings for PostJson and returns its code unchanged: 0 for a
// completed exchange, a libcurl code for a failed one, -1 for absent arguments; the reply text is
// copied out only when a string is given.
class EnginePostTest : public JolexTest {
protected:
    // The override file is read from the base folder; the verbose trace goes to the Logs folder
    // beneath it.
    std::string OverridePath() const { return BaseFolder() + "/kvnjolexconnect.txt"; }
    void Override(const std::string& text) { WriteFile(OverridePath(), text); }
    std::string TracePath() const { return BaseFolder() + "/Logs/kvnJolexConnectLog.txt"; }

    int16_t Post(const std::string& url, const std::string& body, std::string* replyText = nullptr) {
        const host::PMString u(url), b(body);
        host::PMString reply;
        const int16_t result = PostJson(&u, &b, &reply);
        if (replyText != nullptr) *replyText = reply.GetUTF8String();
        return result;
    }
};

struct UrlCase {
    const char* host;
    const char* port;
    const char* path;
    const char* expected;
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const UrlCase& c, std::ostream* os) { *os << "host \"" << c.host << "\", port \"" << c.port << "\", path \"" << c.path << "\""; }

class BuildEngineUrlTest : public EnginePostTest, public ::testing::WithParamInterface<UrlCase> {};

// The URL starts as "pre:" to show that BuildEngineUrl appends to it: host, colon, port, then the
// path with one slash, so "/API/Job" gives "h:1/API/Job", an empty port still keeps the colon, and
// an empty host appends nothing.
TEST_P(BuildEngineUrlTest, Forms) {
    Prefs().queue.instanceHost.Set(GetParam().host);
    Prefs().queue.instancePort.Set(GetParam().port);
    std::string url = "pre:";
    BuildEngineUrl(GetParam().path, url);
    EXPECT_EQ(url, std::string("pre:") + GetParam().expected);
}

// Test names come from the index, Case0 to Case4.
INSTANTIATE_TEST_SUITE_P(Cases, BuildEngineUrlTest,
                         ::testing::Values(UrlCase{"h", "8080", "API/Heartbeat", "h:8080/API/Heartbeat"},
                                           UrlCase{"h", "", "API/Heartbeat", "h:/API/Heartbeat"},
                                           UrlCase{"h", "1", "/API/Job", "h:1/API/Job"},
                                           UrlCase{"https://h", "443", "x", "https://h:443/x"},
                                           UrlCase{"", "8080", "API/Job", ""}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// url is what ReadConnectSettings leaves in settings whose url began as "start"; the Empty case
// shows that port, verbose and secure otherwise stay at 0, false and false.
struct OverrideCase {
    const char* name;
    std::string file;
    std::string url;  // after the file, starting from "start"
    uint16_t port;
    bool verbose;
    bool secure;
};

void PrintTo(const OverrideCase& c, std::ostream* os) { *os << c.name; }

class OverrideFileTest : public EnginePostTest, public ::testing::WithParamInterface<OverrideCase> {};

// A present file answers 0 even when it is empty; with no file the answer is 1.
TEST_P(OverrideFileTest, Reads) {
    Override(GetParam().file);
    ConnectSettings settings;
    settings.url = "start";
    EXPECT_EQ(ReadConnectSettings(settings), 0);
    EXPECT_EQ(settings.url, GetParam().url);
    EXPECT_EQ(settings.port, GetParam().port);
    EXPECT_EQ(settings.verbose, GetParam().verbose);
    EXPECT_EQ(settings.secure, GetParam().secure);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OverrideFileTest,
    ::testing::Values(
        OverrideCase{"Empty", "", "start", 0, false, false},
        OverrideCase{"KeysIgnoreCase", "URL a.b/c\nPort 9000\nVERBOSE On\nSecure YES\n", "a.b/c", 9000, true, true},
        OverrideCase{"CommentsAndShortLines", "#url x\nurl\n  \nport\n", "start", 0, false, false},
        OverrideCase{"LaterUrlAndPortWin", "url one\nport 1\nurl two\nport 2\n", "two", 2, false, false},
        OverrideCase{"ZeroOrNoDigitsSetNoPort", "port 0\nport abc\n", "start", 0, false, false},
        OverrideCase{"SwitchesOnlyTurnOn", "verbose yes\nverbose no\nsecure true\nsecure off\n", "start", 0, true, true},
        OverrideCase{"FurtherWordsIgnored", "url u more words\n\tport\t77 x\n", "u", 77, false, false},
        OverrideCase{"TextBeforeTheSchemeGoesWithIt", "url xyhttps://h/p\n", "h/p", 0, false, false},
        OverrideCase{"HttpSchemeGoes", "url foo=http://h/p\n", "h/p", 0, false, false},
        OverrideCase{"TheFirstHttpsWinsOverAnEarlierHttp", "url http://a/https://b\n", "b", 0, false, false},
        OverrideCase{"OnlyTheFirstHttpGoes", "url http://h/http://x\n", "h/http://x", 0, false, false},
        OverrideCase{"WwwStaysWhole", "url www.h/http://x\n", "www.h/http://x", 0, false, false},
        // A line longer than 1,023 bytes is read as pieces; the second piece is its own line.
        OverrideCase{"LongLinesArePieces", "# " + std::string(1021, 'c') + "port 55\n", "start", 55, false, false},
        // Words over 511 bytes are never used, whole or cut.
        OverrideCase{"OverLongWordsIgnored", "url " + std::string(600, 'u') + "\n" + std::string(600, 'k') + " 1\nport 3\n",
                     "start", 3, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// With no override file ReadConnectSettings answers 1 and leaves the settings as they were.
TEST_F(EnginePostTest, WithoutTheFileNothingChanges) {
    ConnectSettings settings;
    settings.url = "u";
    EXPECT_EQ(ReadConnectSettings(settings), 1);
    EXPECT_EQ(settings.url, "u");
}

// The exchange is checked on the wire: a schemeless URL goes out as plain HTTP, exactly these five
// headers in this order, no Expect header, and the body byte for byte, so Content-Length counts
// UTF-8 bytes rather than characters.
TEST_F(EnginePostTest, TheRequestCarriesExactlyItsHeadersAndBody) {
    TestEngine engine;
    engine.Answer(200, "{\"ok\":true}");
    const std::string body = "{\"status\":\"r\\u00e9sum\\u00e9\",\"text\":\"é✓\"}";
    std::string reply;
    EXPECT_EQ(Post("127.0.0.1:" + std::to_string(engine.Port()) + "/API/Heartbeat", body, &reply), 0);
    EXPECT_EQ(reply, "{\"ok\":true}");
    const auto requests = engine.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const EngineRequest& r = requests[0];
    EXPECT_EQ(r.requestLine, "POST /API/Heartbeat HTTP/1.1");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Host", "127.0.0.1:" + std::to_string(engine.Port())},
        {"User-Agent", kEngineUserAgent},
        {"Accept", "*/*"},
        {"Content-Type", "application/json"},
        {"Content-Length", std::to_string(body.size())},
    };
    EXPECT_EQ(r.headers, expected);
    EXPECT_TRUE(r.HeaderValues("Expect").empty());
    EXPECT_EQ(r.body, body);
}

// The HTTP status is not checked: a 500 answers 0 with the engine's body as the reply.
TEST_F(EnginePostTest, AnyHttpStatusIsASuccessfulExchange) {
    TestEngine engine;
    engine.Answer(500, "engine trouble");
    std::string reply;
    EXPECT_EQ(Post("http://127.0.0.1:" + std::to_string(engine.Port()) + "/x", "{}", &reply), 0);
    EXPECT_EQ(reply, "engine trouble");
}

// One byte past kReplyLimitBytes stops the transfer with CURLE_WRITE_ERROR; the reply holds what
// was kept, at most the limit, followed by kReplyTooLongText and libcurl's own text for the code.
TEST_F(EnginePostTest, AReplyBeyondTheLimitEndsTheTransferWithAClearError) {
    TestEngine engine;
    engine.Answer(200, std::string(kReplyLimitBytes + 1, 'r'));
    std::string reply;
    EXPECT_EQ(Post("127.0.0.1:" + std::to_string(engine.Port()) + "/x", "{}", &reply), CURLE_WRITE_ERROR);
    const std::string tail = std::string(kReplyTooLongText) + curl_easy_strerror(CURLE_WRITE_ERROR);
    // On failure only the last 200 characters of the reply are printed.
    ASSERT_TRUE(reply.ends_with(tail)) << reply.substr(reply.size() > 200 ? reply.size() - 200 : 0);
    EXPECT_LE(reply.size() - tail.size(), kReplyLimitBytes);
}

// A refused connection answers libcurl's code, and the reply is libcurl's text for it.
TEST_F(EnginePostTest, ARefusedPortAnswersTheLibraryCodeAndText) {
    std::string reply;
    EXPECT_EQ(Post("127.0.0.1:" + std::to_string(vdptest::RefusingPort()) + "/x", "{}", &reply), CURLE_COULDNT_CONNECT);
    EXPECT_EQ(reply, "Couldn't connect to server");
}

// A null URL or body answers -1 before any transfer and leaves the reply as it was.
TEST_F(EnginePostTest, AbsentArgumentsAnswerMinusOneAndLeaveTheReply) {
    const host::PMString text("{}");
    host::PMString reply("untouched");
    EXPECT_EQ(PostJson(nullptr, &text, &reply), -1);
    EXPECT_EQ(PostJson(&text, nullptr, &reply), -1);
    EXPECT_EQ(reply.GetUTF8String(), "untouched");
}

// The product timeout is 60 seconds; the test seam cuts it to 1, so the silent engine, which did
// receive the request, ends the exchange with CURLE_OPERATION_TIMEDOUT.
TEST_F(EnginePostTest, TheTimeOutIsSixtySecondsAndEndsASilentExchange) {
    EXPECT_EQ(TransferTimeoutSeconds(), 60);
    TestEngine engine;
    engine.NeverAnswer();
    // One second through the seam: the product keeps its minute.
    SetTransferTimeoutForTesting(1);
    std::string reply;
    EXPECT_EQ(Post("127.0.0.1:" + std::to_string(engine.Port()) + "/x", "{}", &reply), CURLE_OPERATION_TIMEDOUT);
    EXPECT_EQ(reply, curl_easy_strerror(CURLE_OPERATION_TIMEDOUT));
    EXPECT_EQ(engine.Requests().size(), 1u);
}

// The override URL replaces the given one whole, its port 1 included, and "secure yes" sends it
// over HTTPS, so the request reaches the HTTPS engine at /ovr.
TEST_F(EnginePostTest, AnOverrideUrlWithSecureReachesTheHttpsEngine) {
    TestEngine engine({.https = true});
    engine.Answer(200, "secure hello");
    Override("# engine of this site\nURL https://127.0.0.1:" + std::to_string(engine.Port()) + "/ovr\nsecure yes\n");
    std::string reply;
    EXPECT_EQ(Post("127.0.0.1:1/API/Heartbeat", "{}", &reply), 0) << reply;
    EXPECT_EQ(reply, "secure hello");
    ASSERT_EQ(engine.Requests().size(), 1u);
    EXPECT_EQ(engine.Requests()[0].requestLine, "POST /ovr HTTP/1.1");
}

TEST_F(EnginePostTest, AnHttpsOverrideUrlWithoutSecureGoesOutAsHttp) {
    TestEngine engine;
    Override("url https://127.0.0.1:" + std::to_string(engine.Port()) + "/ovr\n");
    std::string reply;
    EXPECT_EQ(Post("127.0.0.1:1/x", "{}", &reply), 0) << reply;
    ASSERT_EQ(engine.Requests().size(), 1u);
    EXPECT_EQ(engine.Requests()[0].requestLine, "POST /ovr HTTP/1.1");
}

TEST_F(EnginePostTest, AnHttpOverrideUrlWithSecureGoesOutAsHttps) {
    TestEngine engine({.https = true});
    Override("url http://127.0.0.1:" + std::to_string(engine.Port()) + "/ovr\nsecure yes\n");
    std::string reply;
    EXPECT_EQ(Post("127.0.0.1:1/x", "{}", &reply), 0) << reply;
    ASSERT_EQ(engine.Requests().size(), 1u);
    EXPECT_EQ(engine.Requests()[0].requestLine, "POST /ovr HTTP/1.1");
}

// With only a secure line, the given schemeless URL is kept and sent over HTTPS.
TEST_F(EnginePostTest, SecureMakesASchemelessUrlHttps) {
    TestEngine engine({.https = true});
    Override("secure on\n");
    std::string reply;
    EXPECT_EQ(Post("127.0.0.1:" + std::to_string(engine.Port()) + "/x", "{}", &reply), 0) << reply;
    EXPECT_EQ(engine.Requests().size(), 1u);
}

TEST_F(EnginePostTest, ACertificateForAnotherNameFailsTheNameCheck) {
    TestEngine engine({.https = true, .certificateName = "engine.invalid"});
    std::string reply;
    EXPECT_EQ(Post("https://127.0.0.1:" + std::to_string(engine.Port()) + "/x", "{}", &reply),
              CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(reply, curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION));
}

// The port line replaces the refusing port in the given URL while host and path stay, so the
// request lands on the test engine at /p.
TEST_F(EnginePostTest, ThePortLineOverridesTheUrlsPort) {
    TestEngine engine;
    Override("Port " + std::to_string(engine.Port()) + "\n");
    EXPECT_EQ(Post("127.0.0.1:" + std::to_string(vdptest::RefusingPort()) + "/p", "{}"), 0);
    ASSERT_EQ(engine.Requests().size(), 1u);
    EXPECT_EQ(engine.Requests()[0].requestLine, "POST /p HTTP/1.1");
}

// The trace file is rewritten for each request: after the second post it holds /second and nothing
// of /first.
TEST_F(EnginePostTest, VerboseTracesTheLastRequestOnly) {
    TestEngine engine;
    Override("verbose yes\n");
    const std::string base = "127.0.0.1:" + std::to_string(engine.Port());
    EXPECT_EQ(Post(base + "/first", "{}"), 0);
    EXPECT_NE(ReadFile(TracePath()).find("POST /first"), std::string::npos);
    EXPECT_EQ(Post(base + "/second", "{}"), 0);
    const std::string trace = ReadFile(TracePath());
    EXPECT_NE(trace.find("POST /second"), std::string::npos);
    EXPECT_EQ(trace.find("/first"), std::string::npos);
}

// UseEngine points the preferences at the test engine. An empty or null URL sends to /API/Job, a
// null reply is allowed, a given URL is used as it is, and a null body answers -1.
TEST_F(EnginePostTest, JobMessagesGoToTheGivenUrlOrTheJobPath) {
    TestEngine engine;
    UseEngine(engine.Port());
    const host::PMString body("{\"job\":1}");
    const host::PMString empty;
    host::PMString reply;
    EXPECT_EQ(PostJobMessage(&body, &reply, &empty), 0);
    EXPECT_EQ(PostJobMessage(&body, nullptr, nullptr), 0);
    const host::PMString other("http://127.0.0.1:" + std::to_string(engine.Port()) + "/status/7");
    EXPECT_EQ(PostJobMessage(&body, &reply, &other), 0);
    const auto requests = engine.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].requestLine, "POST /API/Job HTTP/1.1");
    EXPECT_EQ(requests[1].requestLine, "POST /API/Job HTTP/1.1");
    EXPECT_EQ(requests[2].requestLine, "POST /status/7 HTTP/1.1");
    EXPECT_EQ(PostJobMessage(nullptr, &reply, &other), -1);
}

// With the host cleared by ResetPreferences, job and heartbeat messages both answer -1, make no
// request even though the override names a URL, and leave the reply untouched.
TEST_F(EnginePostTest, WithoutAHostNoRequestIsMadeWhateverTheOverrideSays) {
    TestEngine engine;
    Override("url 127.0.0.1:" + std::to_string(engine.Port()) + "/ovr\n");
    ResetPreferences();
    const host::PMString body("{}");
    host::PMString reply("untouched");
    EXPECT_EQ(PostJobMessage(&body, &reply, nullptr), -1);
    EXPECT_EQ(SendHeartbeatMessage(body, &reply), -1);
    EXPECT_EQ(reply.GetUTF8String(), "untouched");
    EXPECT_TRUE(engine.Requests().empty());
}

}  // namespace
}  // namespace jolextest
