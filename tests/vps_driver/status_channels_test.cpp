// The three status channels, served directly with the job's values set by
// the test: the due rule, the status file (replaced whole, the 1253 answer as
// its error), the command file's cancel and messages, and the status JSON's
// replies through Jolex to a loopback engine.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "driver_fixture.h"
#include "host/id_file.h"
#include "host/pm_string.h"
#include "job/driver_job.h"
#include "status/status_channels.h"
#include "support/temp_folder.h"
#include "support/test_engine.h"

namespace {

namespace fs = std::filesystem;
using vespren::ChannelDue;
using vespren::ChannelUse;
using vespren::Job;

// A file that does not exist reads as an empty string.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// --- The due rule ---------------------------------------------------------------

struct DueCase {
    std::string name;
    int32_t interval;
    // Percent values offered to the rule, in order; served lists those it lets through.
    std::vector<int32_t> progress;
    std::vector<int32_t> served;
};

void PrintTo(const DueCase& c, std::ostream* out) { *out << c.name; }

class ChannelDueTest : public ::testing::TestWithParam<DueCase> {};

TEST_P(ChannelDueTest, ServesWhereTheIntervalIsReached) {
    int32_t lastUse = 0;
    std::vector<int32_t> served;
    // Works like a channel: a served percent becomes the new last use. With interval 10 and
    // progress 0, 5, 12, 18, 25, only 12 (12 past 0) and 25 (13 past 12) are served; 18 is only 6
    // past 12.
    for (int32_t percent : GetParam().progress) {
        if (!ChannelDue(&lastUse, percent, GetParam().interval)) continue;
        served.push_back(percent);
        lastUse = percent;
    }
    EXPECT_EQ(served, GetParam().served);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, ChannelDueTest,
    ::testing::Values(DueCase{"IntervalZeroServesEveryRange", 0, {0, 0, 5, 5, 100}, {0, 0, 5, 5, 100}},
                      DueCase{"IntervalTen", 10, {0, 5, 12, 18, 25}, {12, 25}},
                      // A new job whose progress falls below the last use counts from 0 again.
                      DueCase{"ANewJobRestarts", 20, {20, 40, 60, 80, 100, 10, 25, 40}, {20, 40, 60, 80, 100, 25}}),
    [](const ::testing::TestParamInfo<DueCase>& info) { return info.param.name; });

// --- Channels in a host ----------------------------------------------------------

class StatusChannelsTest : public vesprentest::DriverTest {
protected:
    std::vector<std::string> MorePlugIns() const override {
        // The launcher and Jolex plug-ins load only when WithJolex is true; subclasses that turn
        // it off test the channels with no one to post for them.
        return WithJolex() ? std::vector<std::string>{vdptest::kLauncherPlugIn, vdptest::kJolexPlugIn}
                           : std::vector<std::string>{};
    }
    virtual bool WithJolex() const { return true; }

    void SetUp() override {
        DriverTest::SetUp();
        // Clearing the channel use makes every channel start the test unused; the job counters set
        // below are the values StatusText expects.
        ChannelUse() = {};
        Host().ClearAlerts();  // the start-up's are not the channels'
        Job().percentComplete = 30;
        Job().pageSetsPrinted = 3;
        Job().pageSetsOmitted = 1;
        Job().pagesOmittedByRule = 2;
    }
    void TearDown() override {
        // The job points at this fixture's own members, which do not outlive the test, so the
        // pointers are cleared before the base tears down.
        Job().statusFile = nullptr;
        Job().commandFile = nullptr;
        Job().statusUrl = nullptr;
        DriverTest::TearDown();
    }

    void UseStatusFile(const std::string& path) {
        statusFile_.SetPath(path);
        Job().statusFile = &statusFile_;
        // Interval 0 makes the status file due on every call.
        Job().statusFileInterval = 0;
    }
    void UseCommandFile(const std::string& path) {
        commandFile_.SetPath(path);
        Job().commandFile = &commandFile_;
        // Interval 10 with progress 30 and no earlier use makes the command file due at the first
        // read.
        Job().commandFileInterval = 10;
        Job().commandFileRefusalShown = 0;  // as at the start of a job
    }
    void UseUrl(const std::string& url) {
        url_ = host::PMString(url);
        Job().statusUrl = &url_;
        Job().statusUrlInterval = 0;
    }
    // Only the error attribute varies between tests; the rest follows the counters set in SetUp.
    std::string StatusText(const std::string& error) const {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sessionstate error=\"" + error +
               "\" status=\"2\" percentcomplete=\"30\" missingfonts=\"0\" oversetboxes=\"0\" missingpictures=\"0\" "
               "pagesetsomitted=\"1\" pagesetsprinted=\"3\" pagesomittedbyrule=\"2\" />\n";
    }
    std::vector<std::string> AlertTexts() {
        std::vector<std::string> texts;
        for (const host::AlertRecord& alert : Host().Alerts()) texts.push_back(alert.text);
        return texts;
    }

    vdptest::TempFolder folder_;
    host::IDFile statusFile_;
    host::IDFile commandFile_;
    host::PMString url_;
};

TEST_F(StatusChannelsTest, TheStatusFileIsReplacedWholeEvenOverALongerOne) {
    const std::string path = folder_ / "status.xml";
    // A 10,000-byte file first, so any tail an in-place overwrite left behind would show after the
    // short status text.
    std::ofstream(path) << std::string(10'000, 'x');
    UseStatusFile(path);
    // A watcher that opened the old file keeps reading a whole document.
    std::ifstream watcher(path, std::ios::binary);
    vespren::WriteSessionState();
    EXPECT_EQ(ReadText(path), StatusText("0"));
    // The handle opened before the write still reads the old 10,000 bytes, so the new text came as
    // a new file put in the old one's place.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(watcher), {}), std::string(10'000, 'x'));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1)
        << "no temporary file stays";
    // The channel's last use is the job's percent, 30.
    EXPECT_EQ(ChannelUse().statusFile, 30);
}

TEST_F(StatusChannelsTest, ALinkedStatusFileIsWrittenThroughItsLink) {
    // Sites point the status path at the file their watcher reads.
    fs::create_directory(folder_ / "watched");
    const std::string target = folder_ / "watched/state.xml";
    std::ofstream(target) << "old";
    const std::string link = folder_ / "status.xml";
    fs::create_symlink(target, link);
    UseStatusFile(link);
    vespren::WriteSessionState();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadText(target), StatusText("0"));
    // The link's own folder holds only the target afterwards, so nothing was left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_ / "watched"), fs::directory_iterator()), 1)
        << "no temporary file stays";
}

// Anyone who can write the status folder could plant a link under a
// temporary name known in advance; the text must never go through it.
TEST_F(StatusChannelsTest, ALinkPlantedUnderATemporaryNameIsNeverWrittenThrough) {
    const std::string outside = folder_ / "outside.txt";
    std::ofstream(outside) << "keep";
    const std::string path = folder_ / "status.xml";
    // The planted name is the status path plus ".tmp" and this process's id; the outside file must
    // keep "keep" and the status path must end up a regular file.
    fs::create_symlink(outside, path + ".tmp" + std::to_string(::getpid()));
    UseStatusFile(path);
    vespren::WriteSessionState();
    EXPECT_EQ(ReadText(outside), "keep");
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(ReadText(path), StatusText("0"));
}

TEST_F(StatusChannelsTest, AStatusFileMarkedReadOnlyGetsNothing) {
    const std::string path = folder_ / "status.xml";
    std::ofstream(path) << "site's own";
    // With no write permission the file keeps its text and mode, and the channel still counts as
    // used at 30.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read);
    UseStatusFile(path);
    vespren::WriteSessionState();
    EXPECT_EQ(ReadText(path), "site's own");
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 1)
        << "no temporary file stays";
    EXPECT_EQ(ChannelUse().statusFile, 30);
}

TEST_F(StatusChannelsTest, ALinkToAFileNotYetThereMakesThatFileAndStaysALink) {
    fs::create_directory(folder_ / "watched");
    const std::string target = folder_ / "watched/state.xml";
    const std::string link = folder_ / "status.xml";
    // A relative link resolves against the link's folder, so the write must create
    // watched/state.xml and leave the link in place.
    fs::create_symlink("watched/state.xml", link);  // relative, as sites often link
    UseStatusFile(link);
    vespren::WriteSessionState();
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadText(target), StatusText("0"));
}

TEST_F(StatusChannelsTest, AnUndeliveredCountRequestIsTheFilesError) {
    // The test option leaves the status counts unanswered; the file then carries -1708 as its
    // error instead of 0.
    std::ofstream(folder_ / "job.json") << R"({"document": "d.json", "data": "d.csv",
        "test": {"statusCountsUnanswered": true}})";
    std::ofstream(folder_ / "d.csv") << "Name\nA\n";
    std::string error;
    ASSERT_TRUE(Merge().LoadJob(folder_ / "job.json", &error)) << error;
    UseStatusFile(folder_ / "status.xml");
    vespren::WriteSessionState();
    EXPECT_EQ(ReadText(folder_ / "status.xml"), StatusText("-1708"));
}

TEST_F(StatusChannelsTest, AStatusFileThatCannotBeWrittenStillCountsAsUsed) {
    // The missing folder is not created, yet the channel counts as used at 30.
    UseStatusFile(folder_ / "missing/status.xml");
    vespren::WriteSessionState();
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
    EXPECT_EQ(ChannelUse().statusFile, 30);
}

struct CommandCase {
    std::string name;
    std::string content;  // "<none>": no file; "<fifo>", "<folder>": one of these at the path
    bool cancels;
    std::string message;  // the start of the driver message; empty: none
    bool read;            // the channel counts as used
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

class CommandFileTest : public StatusChannelsTest, public ::testing::WithParamInterface<CommandCase> {
protected:
    bool WithJolex() const override { return false; }
};

TEST_P(CommandFileTest, CancelsOnlyOnAnExactCancel) {
    const CommandCase& c = GetParam();
    const std::string path = folder_ / "command.xml";
    if (c.content == "<fifo>") {
        // The channel opens a FIFO for reading, and no writer ever comes; only the check that it
        // is not a regular file keeps the read from waiting for one.
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);  // no writer ever comes
    } else if (c.content == "<folder>") {
        fs::create_directory(path);
    } else if (c.content != "<none>") {
        std::ofstream(path, std::ios::binary) << c.content;
    }
    UseCommandFile(path);
    Merge().ClearRecords();
    uint8_t cancel = 0;
    vespren::ReadSessionCommand(&cancel);
    EXPECT_EQ(cancel, c.cancels ? 1 : 0);
    const std::vector<std::string> texts = Merge().DriverTexts();
    if (c.message.empty()) {
        EXPECT_TRUE(texts.empty()) << texts.front();
    } else {
        ASSERT_EQ(texts.size(), 1u);
        // rfind from position 0 matches only at the start, making this a prefix check; a message
        // is also held to 255 characters.
        EXPECT_EQ(texts[0].rfind(c.message, 0), 0u) << texts[0];
        EXPECT_LE(texts[0].size(), 255u);
    }
    // An unread file leaves the last use at 0, so the channel stays due.
    EXPECT_EQ(ChannelUse().commandFile, c.read ? 30 : 0) << "a file not read stays due";
}

const std::string kLoadFailed = "An error occurred while parsing the response file: LoadBuffer failed.";
const std::string kNotFound = "An error occurred while parsing the response file: sessioncommand element not found.";
// A parse that fails on depth appends this to kLoadFailed, with nothing between them.
const std::string kTooDeep = "Elements are nested too deeply.";

std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Files, CommandFileTest,
    ::testing::Values(
        CommandCase{"Cancel", "<sessioncommand action=\"cancel\"/>", true, "", true},
        CommandCase{"CancelWithDeclaration", "<?xml version=\"1.0\"?>\n<sessioncommand action=\"cancel\" />\n", true,
                    "", true},
        CommandCase{"OtherCase", "<sessioncommand action=\"Cancel\"/>", false, "", true},
        CommandCase{"BlankBefore", "<sessioncommand action=\" cancel\"/>", false, "", true},
        CommandCase{"BlankAfter", "<sessioncommand action=\"cancel \"/>", false, "", true},
        CommandCase{"NoAction", "<sessioncommand/>", false, "", true},
        CommandCase{"OtherElement", "<other action=\"cancel\"/>", false, kNotFound, true},
        CommandCase{"BrokenXml", "<sessioncommand action=\"cancel\"", false, kLoadFailed, true},
        CommandCase{"Empty", "", false, "", false}, CommandCase{"Missing", "<none>", false, "", false},
        // Never read, so a cancel in it would go unseen: the job says so.
        CommandCase{"APipe", "<fifo>", false, "The command file command.xml is not read: it is not a regular file.",
                    false},
        CommandCase{"AFolder", "<folder>", false,
                    "The command file command.xml is not read: it is not a regular file.", false},
        CommandCase{"LargerThan64KiB", "<sessioncommand action=\"cancel\"/>" + std::string(65'536, ' '), false,
                    "The command file command.xml is not read: it holds 65569 bytes, more than the 65536 a command "
                    "file may hold.",
                    false},
        // The parser steps over a multi-byte character whole: the file's end
        // must not be read past.
        CommandCase{"EndsInsideAMultiByteCharacter", "<?xml ?><a>\xD0", false, kLoadFailed, true},
        CommandCase{"NestedBeyondTheLimit", Repeated("<a>", 21'845), false, kLoadFailed + kTooDeep, true},
        // The parser ends a declaration at its first '>', and an unknown tag
        // there too, quotes or not: the nesting behind them counts.
        CommandCase{"NestedBehindAnOpenDeclaration", "<?xml version=\"1.0\">" + Repeated("<a>", 21'800), false,
                    kLoadFailed + kTooDeep, true},
        CommandCase{"NestedBehindAnUnclosedQuote", "< x=\"" + Repeated("><a", 21'800), false, kLoadFailed + kTooDeep,
                    true}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// A command file that is not read is said once in a job, not at every range.
TEST_F(StatusChannelsTest, ACommandFileNotReadIsSaidOnce) {
    fs::create_directory(folder_ / "command.xml");
    UseCommandFile(folder_ / "command.xml");
    Merge().ClearRecords();
    uint8_t cancel = 0;
    vespren::ReadSessionCommand(&cancel);
    // The second read of the same folder adds no message, since the first refusal is remembered
    // for the job.
    vespren::ReadSessionCommand(&cancel);
    EXPECT_EQ(Merge().DriverTexts().size(), 1u);
    EXPECT_EQ(cancel, 0);
}

TEST_F(StatusChannelsTest, TheParserErrorFollowsTheLoadFailedText) {
    std::ofstream(folder_ / "command.xml") << "<sessioncommand action=\"cancel\"";
    UseCommandFile(folder_ / "command.xml");
    Merge().ClearRecords();
    uint8_t cancel = 0;
    vespren::ReadSessionCommand(&cancel);
    ASSERT_EQ(Merge().DriverTexts().size(), 1u);
    const std::string text = Merge().DriverTexts()[0];
    // The text must be longer than kLoadFailed alone, the parser's description following directly.
    EXPECT_GT(text.size(), kLoadFailed.size()) << "TinyXML's description follows directly";
}

struct ReplyCase {
    std::string name;
    std::string reply;
    bool cancels;
    bool alerts;
};

void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

class StatusReplyTest : public StatusChannelsTest, public ::testing::WithParamInterface<ReplyCase> {
protected:
    // Loopback server; each test sets its one reply and reads back the requests it received.
    vdptest::TestEngine engine_;
};

const std::string kParseError = "KVNUpdateStatusUrl: json parse error - ";

TEST_P(StatusReplyTest, CancelsOnlyOnACancelingObject) {
    const ReplyCase& c = GetParam();
    engine_.Answer(200, c.reply);
    UseUrl("http://127.0.0.1:" + std::to_string(engine_.Port()) + "/status");
    uint8_t cancel = 0;
    vespren::PostStatusJson(&cancel);
    EXPECT_EQ(cancel, c.cancels ? 1 : 0);
    const std::vector<std::string> alerts = AlertTexts();
    if (c.alerts) {
        ASSERT_EQ(alerts.size(), 1u);
        // The alert quotes at most 255 characters of the reply, so a megabyte of text is cut to
        // its first 255.
        EXPECT_EQ(alerts[0], kParseError + c.reply.substr(0, 255));
    } else {
        EXPECT_TRUE(alerts.empty()) << alerts.front();
    }
    ASSERT_EQ(engine_.Requests().size(), 1u);
    // The body carries every value as a JSON string, built from the counters set in SetUp.
    EXPECT_EQ(engine_.Requests()[0].body,
              "{\"errorCode\":\"0\",\"errorDescription\":\"\",\"statusCode\":\"2\",\"percentComplete\":\"30\","
              "\"missingFonts\":\"0\",\"oversetBoxes\":\"0\",\"missingPictures\":\"0\",\"pagesetsOmitted\":\"1\","
              "\"pagesetsPrinted\":\"3\",\"pagesOmittedByRule\":\"2\"}");
}

INSTANTIATE_TEST_SUITE_P(
    Replies, StatusReplyTest,
    ::testing::Values(ReplyCase{"Canceling", "{\"status\":\"canceling\"}", true, false},
                      ReplyCase{"OtherCase", "{\"status\":\"Canceling\"}", false, false},
                      ReplyCase{"OtherStatus", "{\"status\":\"running\"}", false, false},
                      ReplyCase{"StatusNotAString", "{\"status\":1}", false, false},
                      ReplyCase{"Array", "[\"canceling\"]", false, false},
                      ReplyCase{"Number", "5", false, false}, ReplyCase{"NotJson", "oops", false, true},
                      ReplyCase{"AMegabyteOfText", std::string(1 << 20, 'a'), false, true},
                      ReplyCase{"DeepNesting", std::string(200'000, '['), false, true}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

TEST_F(StatusChannelsTest, ARefusedPostQuotesTheTransfersError) {
    UseUrl("http://127.0.0.1:" + std::to_string(vdptest::RefusingPort()) + "/status");
    uint8_t cancel = 0;
    vespren::PostStatusJson(&cancel);
    const std::vector<std::string> alerts = AlertTexts();
    ASSERT_EQ(alerts.size(), 1u);
    // When the post is refused, the transfer's error text follows the same prefix a parse error
    // uses.
    EXPECT_EQ(alerts[0], kParseError + "Couldn't connect to server");
    EXPECT_EQ(cancel, 0);
}

class StatusWithoutJolexTest : public StatusChannelsTest {
protected:
    bool WithJolex() const override { return false; }
};

TEST_F(StatusWithoutJolexTest, APostNobodyTakesAlertsWithNothingAfterTheDash) {
    UseUrl("http://127.0.0.1:1/status");
    uint8_t cancel = 0;
    vespren::PostStatusJson(&cancel);
    // Without Jolex the prefix alerts with nothing after it, and the channel still counts as used
    // at 30.
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{kParseError});
    EXPECT_EQ(ChannelUse().statusUrl, 30);
}

TEST_F(StatusWithoutJolexTest, AnEmptyUrlIsNoChannel) {
    UseUrl("");
    uint8_t cancel = 0;
    vespren::PostStatusJson(&cancel);
    // An empty URL is no channel at all: no alert, and the last use stays 0.
    EXPECT_TRUE(AlertTexts().empty());
    EXPECT_EQ(ChannelUse().statusUrl, 0);
}

}  // namespace
