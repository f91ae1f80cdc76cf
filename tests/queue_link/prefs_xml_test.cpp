// The preferences file: defaults, the reading rules, rejected files and the
// rewrite that normalises an edited file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>

#include <sys/resource.h>
#include <sys/stat.h>
#include <tinyxml.h>

#include <csignal>
#include <cstring>

#include "host/host_runtime.h"
#include "jolex_prefs.h"
#include "jolex_prefs_file.h"
#include "jolex_test_support.h"

namespace jolextest {
namespace {

// Prints the file as its elements in document order, one per line: the path,
// then "=" and the text, or the attributes of a map, or the comment's text.
constexpr const char* kXmlReader = R"PY(
import sys, xml.etree.ElementTree as ET
builder = ET.TreeBuilder(insert_comments=True)
parser = ET.XMLParser(target=builder)
parser.feed(open(sys.argv[1], 'rb').read())
root = parser.close()
def walk(e, path):
    if e.tag is ET.Comment:
        print(path + '/#comment=[' + e.text + ']')
        return
    here = path + '/' + e.tag
    if e.attrib:
        print(here + ' ' + ' '.join(k + '=' + v for k, v in e.attrib.items()))
    elif len(e) == 0:
        print(here + '=' + (e.text or ''))
    else:
        print(here)
    for child in e:
        walk(child, here)
walk(root, '')
)PY";

// The reader's output for a freshly written defaults file, line for line, in element order,
// including the leading comment. The test replaces ORDERCODE with the generated code. The doubled
// backslashes are single backslashes in the file, and instancePort= and type= are elements written
// with empty text.
const char* const kDefaultLayout =
    "/configuration\n"
    "/configuration/#comment=[ configuration for Jolex plug-in ]\n"
    "/configuration/signature=Jolex\n"
    "/configuration/version=114\n"
    "/configuration/engine\n"
    "/configuration/engine/autoStart=FALSE\n"
    "/configuration/engine/tickInterval=15000\n"
    "/configuration/engine/tickCount=1\n"
    "/configuration/engine/engineName=Pellmora\n"
    "/configuration/engine/communicationMethods\n"
    "/configuration/engine/communicationMethods/communicationMethod=hotFolder\n"
    "/configuration/engine/instancePort=\n"
    "/configuration/engine/hotFolder=HotFolders\\Pellmora\n"
    "/configuration/engine/orderCode=ORDERCODE\n"
    "/configuration/engine/tallowgrainVersion=12.3.4\n"
    "/configuration/engine/type=\n"
    "/configuration/engine/soapScriptPath=C:\\blah\\where\\script.jsx\n"
    "/configuration/queue\n"
    "/configuration/queue/instanceHost=\n"
    "/configuration/queue/instancePort=\n"
    "/configuration/queue/heartbeatPath=API/Heartbeat\n"
    "/configuration/queue/enqueueJobPath=API/Job\n"
    "/configuration/queue/baseFolderPath=C:\\Temp\\GoodStuff\\Brennick\\JobQueue\\\n"
    "/configuration/folderWatcher\n"
    "/configuration/folderWatcher/autoStart=FALSE\n"
    "/configuration/folderWatcher/tickInterval=15\n"
    "/configuration/folderWatcher/tickCount=0\n"
    "/configuration/folderWatcher/mappings\n"
    "/configuration/folderWatcher/mappings/map ext=json script=Launcher.jsx\n"
    "/configuration/folderWatcher/deleteFiles=FALSE\n";

// Each test gets a fresh host from JolexTest, so the preferences path lives under that host's
// application folder.
class PrefsXmlTest : public JolexTest {
protected:
    std::string PrefsPath() const { return BaseFolder() + "/Config/KVN Jolex.prf"; }
    // If python cannot parse the file, its error goes to standard error, which is not captured.
    // The layout then ends early and the comparisons fail instead of crashing.
    std::string Layout() const { return RunPython(kXmlReader, {PrefsPath()}); }
    // The names in the configuration folder, sorted: hidden temporary files included.
    std::vector<std::string> ConfigFolderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(BaseFolder() + "/Config"))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Counts only warnings keyed kPrefsResetWarningKey; information notes and alerts with other
    // keys are ignored.
    size_t ResetWarnings() {
        size_t n = 0;
        for (const host::AlertRecord& a : Host().Alerts())
            n += a.kind == host::CAlert::Kind::Warning && a.key == kPrefsResetWarningKey;
        return n;
    }
    // LoadPreferences then SavePreferences, as start-up runs them.
    void StartUpWith(const std::string& xml) {
        // The file is written before loading, so LoadPreferences reads exactly xml. The save that
        // follows is what rewrites the file in normal form.
        WriteFile(PrefsPath(), xml);
        LoadPreferences();
        SavePreferences();
    }
};

std::string Repeat(const std::string& piece, size_t times) {
    std::string out;
    // Reserving first avoids repeated reallocation for the 100000-piece strings built below.
    out.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// `depth` elements, each inside the one before.
std::string NestedElements(size_t depth) { return Repeat("<n>", depth) + Repeat("</n>", depth); }

std::string Doc(const std::string& engine, const std::string& queue = "", const std::string& watcher = "",
                const std::string& header = "<signature>Jolex</signature><version>114</version>") {
    // header defaults to a valid signature and version 114. The rejection cases pass their own
    // header to break it.
    return "<?xml version=\"1.0\" ?><configuration>" + header + "<engine>" + engine + "</engine><queue>" + queue +
           "</queue><folderWatcher>" + watcher + "</folderWatcher></configuration>";
}

TEST_F(PrefsXmlTest, WithoutAFileTheDefaultsAreWrittenInOrder) {
    // With no file, loading answers 0 with no warning and writes the defaults. No backup is made,
    // since nothing was rejected.
    EXPECT_EQ(LoadPreferences(), 0);
    EXPECT_EQ(ResetWarnings(), 0u);
    EXPECT_TRUE(ReadFile(PrefsPath()).starts_with("<?xml version=\"1.0\" ?>\n<configuration>"));
    const std::string orderCode = Prefs().engine.orderCode.Str();
    // The order code is generated, so it is checked by pattern: four digits, a dash, then
    // seventeen digits.
    EXPECT_TRUE(std::regex_match(orderCode, std::regex("[0-9]{4}-[0-9]{17}"))) << orderCode;
    std::string expected = kDefaultLayout;
    // The generated code is spliced into the expected layout in place of the 9-letter ORDERCODE.
    expected.replace(expected.find("ORDERCODE"), 9, orderCode);
    EXPECT_EQ(Layout(), expected);
    EXPECT_FALSE(std::filesystem::exists(PrefsPath() + ".bak"));
}

// One reading rule: a name for the test output, a file body, and assertions run after start-up.
struct ReadCase {
    const char* name;
    std::string xml;
    std::function<void()> check;
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class PrefsReadingRules : public PrefsXmlTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(PrefsReadingRules, FieldsFollowTheRules) {
    // Every case must load without a reset warning, so the file was accepted before its fields are
    // checked.
    StartUpWith(GetParam().xml);
    EXPECT_EQ(ResetWarnings(), 0u);
    GetParam().check();
}

// Each case is one start-up from one file, and the last argument names the case in test output.
// The method-list cases show that a comment as the first child ends the list, and that children
// with no text are skipped whatever their names. The map cases show that a lone ext maps to
// itself, and that a second map for json, whatever its attribute names, leaves the first in place.
// Texts longer than 1023 bytes are cut to 1023.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsReadingRules,
    ::testing::Values(
        ReadCase{"BooleansIgnoreCase", Doc("<autoStart>true</autoStart>", "", "<autoStart>TrUe</autoStart><deleteFiles>yes</deleteFiles>"),
                 [] {
                     // Case is ignored only in the word true itself: "TrUe" reads as true, while
                     // "yes" reads as false.
                     EXPECT_TRUE(Prefs().engine.autoStart);
                     EXPECT_TRUE(Prefs().folderWatcher.autoStart);
                     EXPECT_FALSE(Prefs().folderWatcher.deleteFiles);
                 }},
        ReadCase{"DecimalsTakeTheLeadingNumber",
                 Doc("<tickInterval>abc</tickInterval><tickCount>  -12xyz</tickCount>", "",
                     "<tickInterval>+42s</tickInterval><tickCount>7</tickCount>"),
                 [] {
                     // The leading number is taken: "abc" gives 0, "  -12xyz" skips the blanks and
                     // gives -12, and "+42s" gives 42.
                     EXPECT_EQ(Prefs().engine.tickInterval, 0u);
                     EXPECT_EQ(Prefs().engine.tickCount, -12);
                     EXPECT_EQ(Prefs().folderWatcher.tickInterval, 42u);
                     EXPECT_EQ(Prefs().folderWatcher.tickCount, 7);
                 }},
        ReadCase{"ACommentFirstEndsTheMethodList",
                 Doc("<communicationMethods><!-- none --><m>hotFolder</m></communicationMethods>"),
                 [] { EXPECT_TRUE(CommunicationMethods().empty()); }},
        ReadCase{"MethodsWithoutTextArePassedOverAndNamesAreNotTested",
                 Doc("<communicationMethods><a/><b>x</b><communicationMethod>y</communicationMethod>"
                     "</communicationMethods>"),
                 [] { EXPECT_EQ(CommunicationMethods(), (std::vector<std::string>{"x", "y"})); }},
        ReadCase{"AMapWithOneAttributeMapsTheExtensionToItself",
                 Doc("", "", "<mappings><map ext=\"json\"/></mappings>"),
                 [] { EXPECT_EQ(ScriptMappings(), (std::map<std::string, std::string>{{"json", "json"}})); }},
        ReadCase{"TheFirstMapOfAnExtensionWins",
                 Doc("", "",
                     "<mappings><map ext=\"json\" script=\"first.sh\"/><map a=\"json\" b=\"x\" "
                     "c=\"second.sh\"/><map ext=\"xml\" script=\"x.sh\"/></mappings>"),
                 [] {
                     // The later json entry leaves first.sh in place, while a different extension,
                     // xml, is still added.
                     EXPECT_EQ(ScriptMappings(), (std::map<std::string, std::string>{{"json", "first.sh"},
                                                                                      {"xml", "x.sh"}}));
                 }},
        ReadCase{"AnEmptyTextLeavesTheFieldUnchanged", Doc("<type></type><engineName/>"),
                 [] {
                     // Empty text leaves the field as it was. SetUp cleared the record, so the
                     // fields stay empty instead of taking a default.
                     EXPECT_TRUE(Prefs().engine.type.empty());
                     EXPECT_TRUE(Prefs().engine.engineName.empty());
                 }},
        ReadCase{"WithoutEngineItsFieldsStayZero",
                 "<?xml version=\"1.0\" ?><configuration><signature>Jolex</signature><version>114</version>"
                 "<queue><instanceHost>h</instanceHost></queue></configuration>",
                 [] {
                     // With no engine element at all, its fields keep the zeroed record from
                     // SetUp, while the queue section is still read.
                     EXPECT_FALSE(Prefs().engine.autoStart);
                     EXPECT_EQ(Prefs().engine.tickInterval, 0u);
                     EXPECT_TRUE(Prefs().engine.hotFolder.empty());
                     EXPECT_TRUE(CommunicationMethods().empty());
                     EXPECT_EQ(Prefs().queue.instanceHost.Str(), "h");
                 }},
        ReadCase{"LongTextsAreCutTo1023Bytes", Doc("<engineName>" + std::string(1500, 'n') + "</engineName>"),
                 [] { EXPECT_EQ(Prefs().engine.engineName.Str(), std::string(1023, 'n')); }},
        ReadCase{"MarkupSurvivesTheRoundTrip",
                 Doc("<hotFolder>a&lt;b&gt;&amp;&quot;c</hotFolder>", "", "<mappings><map ext=\"j&amp;s\" script=\"&lt;x&gt;\"/></mappings>"),
                 [] {
                     // Entities in both element text and attribute values are decoded on reading.
                     EXPECT_EQ(Prefs().engine.hotFolder.Str(), "a<b>&\"c");
                     EXPECT_EQ(ScriptMappings().at("j&s"), "<x>");
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsXmlTest, WhatWasReadIsWhatIsWrittenBack) {
    // A second start reads the first start's file and writes it unchanged.
    StartUpWith(Doc("<hotFolder>a&lt;b&gt;</hotFolder><communicationMethods><x>m1</x><y>m2</y></communicationMethods>",
                    "<instanceHost>127.0.0.1</instanceHost>",
                    "<mappings><map ext=\"json\" script=\"a.sh\"/><map ext=\"json\" script=\"b.sh\"/></mappings>"));
    // After the record and both lists are cleared as SetUp does, a second start from the first
    // start's output must reproduce it byte for byte.
    const std::string first = ReadFile(PrefsPath());
    Prefs() = JolexPrefs{};
    CommunicationMethods().clear();
    ScriptMappings().clear();
    StartUpWith(first);
    EXPECT_EQ(ReadFile(PrefsPath()), first);
    const std::string layout = Layout();
    // The method children named x and y are written back as communicationMethod. Of the two json
    // maps, only a.sh is kept.
    EXPECT_NE(layout.find("/communicationMethods/communicationMethod=m1\n"), std::string::npos);
    EXPECT_NE(layout.find("/communicationMethods/communicationMethod=m2\n"), std::string::npos);
    EXPECT_NE(layout.find("map ext=json script=a.sh\n"), std::string::npos);
    EXPECT_EQ(layout.find("b.sh"), std::string::npos);
}

TEST_F(PrefsXmlTest, AnEditedFileIsNormalisedOnTheNextStart) {
    // Unknown elements, the extra queue child, and comments both inside and after the document are
    // all dropped by the rewrite.
    StartUpWith(Doc("<!-- a site's note --><unknown>1</unknown><engineName>E</engineName>", "<extra/>", "") +
                "<!-- trailing -->");
    const std::string layout = Layout();
    EXPECT_EQ(layout.find("unknown"), std::string::npos);
    EXPECT_EQ(layout.find("extra"), std::string::npos);
    EXPECT_EQ(layout.find("site's note"), std::string::npos);
    EXPECT_EQ(layout.find("trailing"), std::string::npos);
    // Keys the file lacked are written with what the record holds: empty, 0, FALSE.
    EXPECT_NE(layout.find("/configuration/engine/engineName=E\n"), std::string::npos);
    // tickInterval was missing from the file, so the record's zero is written, not the default of
    // 15000.
    EXPECT_NE(layout.find("/configuration/engine/tickInterval=0\n"), std::string::npos);
    EXPECT_NE(layout.find("/configuration/queue/heartbeatPath=\n"), std::string::npos);
    EXPECT_NE(layout.find("/configuration/folderWatcher/mappings=\n"), std::string::npos);
    // No mappings were given, so the mappings element is written empty, with no map child.
    EXPECT_EQ(layout.find("/map "), std::string::npos);
}

struct RejectCase {
    const char* name;
    std::string content;
    // This field is only the start of the reason; for example, a syntax error adds parser detail
    // after it.
    std::string why;  // the start of the reason the note gives
};

void PrintTo(const RejectCase& c, std::ostream* os) { *os << c.name; }

class PrefsRejected : public PrefsXmlTest, public ::testing::WithParamInterface<RejectCase> {};

// A file that is there but not ours is kept as ".bak" and the user warned,
// then the defaults are written.
TEST_P(PrefsRejected, WarnsKeepsABackupAndWritesDefaults) {
    // The rejected file must be kept byte for byte as .bak while the defaults are loaded and
    // written in its place.
    WriteFile(PrefsPath(), GetParam().content);
    EXPECT_EQ(LoadPreferences(), 0);
    // Exactly one reset warning and exactly one information note are expected.
    EXPECT_EQ(ResetWarnings(), 1u);
    EXPECT_EQ(ReadFile(PrefsPath() + ".bak"), GetParam().content);
    // The note says why, and where the file went.
    std::vector<std::string> notes;
    for (const host::AlertRecord& a : Host().Alerts())
        if (a.kind == host::CAlert::Kind::Information) notes.push_back(a.text);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].starts_with("The Jolex preferences file \"" + PrefsPath() + "\" could not be used (" +
                                     GetParam().why))
        << notes[0];
    EXPECT_TRUE(notes[0].ends_with("The old file was kept as \"" + PrefsPath() + ".bak\".")) << notes[0];
    // The defaults are in force after the rejection: the default engine name and json mapped to
    // Launcher.jsx.
    EXPECT_EQ(Prefs().engine.engineName.Str(), "Pellmora");
    EXPECT_EQ(ScriptMappings().at("json"), "Launcher.jsx");
    EXPECT_EQ(Layout().substr(0, 15), "/configuration\n");
}

// The signature is compared case-sensitively and the version must be 114; a missing or empty part
// also rejects the file. Each nesting case puts 100000 levels behind markup that a plain scan for
// tags could misread: quoted > and /> inside attribute values, a declaration left open, and an
// open quote in a nameless tag. Each of them must still be counted against the limit of 256.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsRejected,
    ::testing::Values(
        RejectCase{"SignatureDiffersInCase", Doc("", "", "", "<signature>jolex</signature><version>114</version>"),
                   "it is not a Jolex preferences file of version 114"},
        RejectCase{"OtherVersion", Doc("", "", "", "<signature>Jolex</signature><version>115</version>"),
                   "it is not a Jolex preferences file"},
        RejectCase{"NoVersion", Doc("", "", "", "<signature>Jolex</signature>"), "it is not a Jolex"},
        RejectCase{"EmptySignature", Doc("", "", "", "<signature></signature><version>114</version>"),
                   "it is not a Jolex"},
        RejectCase{"SyntaxError",
                   "<?xml version=\"1.0\" ?><configuration><signature>Jolex</signature><version>114"
                   "</version><queue><instanceHost>engine.site</instanceHost></configuration>",
                   "it is not well-formed XML: "},
        // Ends inside a two-byte character: nothing beyond the file may be read.
        RejectCase{"EndsInsideACharacter", std::string("<?xml ?><a>\xD0", 12), "it is not well-formed XML"},
        RejectCase{"NestedTooDeep",
                   Doc("", "", "", "<signature>Jolex</signature><version>114</version>" + NestedElements(100000)),
                   "its elements are nested more than 256 deep"},
        RejectCase{"NestedTooDeepInQuotedValues",
                   Doc("", "", "", "<signature>Jolex</signature><version>114</version>" +
                                       Repeat("<a x=\"/>\" y='>'>", 100000)),
                   "its elements are nested more than 256 deep"},
        // The declaration ends at its first '>' for the parser, not at "?>":
        // the nesting behind it is counted.
        RejectCase{"NestedTooDeepBehindAnOpenDeclaration",
                   "<?xml version=\"1.0\">" + Repeat("<a>", 100000) + "?>" + Doc(""),
                   "its elements are nested more than 256 deep"},
        RejectCase{"NestedTooDeepBehindAnUnclosedQuote",
                   "< x=\"" + Repeat("><a", 100000) + Doc(""),
                   "its elements are nested more than 256 deep"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty file is treated like a missing one: defaults, no warning and no backup.
TEST_F(PrefsXmlTest, AnEmptyFileGetsTheDefaultsSilently) {
    WriteFile(PrefsPath(), "");
    EXPECT_EQ(LoadPreferences(), 0);
    EXPECT_EQ(ResetWarnings(), 0u);
    EXPECT_FALSE(std::filesystem::exists(PrefsPath() + ".bak"));
    EXPECT_EQ(Prefs().engine.engineName.Str(), "Pellmora");
    EXPECT_EQ(Layout().substr(0, 15), "/configuration\n");
}

TEST_F(PrefsXmlTest, ARejectedFileThatCannotBeKeptIsLeftAloneForTheSession) {
    const std::string site = Doc("<engineName>Site</engineName>", "", "", "<signature>Jolex</signature><version>9</version>");
    WriteFile(PrefsPath(), site);
    // Every name a copy could take is taken by an earlier one.
    WriteFile(PrefsPath() + ".bak", "");
    // .bak and .bak.2 through .bak.1000 are all taken, so the rejected file has nowhere to go.
    for (int i = 2; i <= 1000; ++i) WriteFile(PrefsPath() + ".bak." + std::to_string(i), "");
    // Load and save both answer nonzero, and the site file and the empty .bak stay as they were.
    EXPECT_NE(LoadPreferences(), 0);
    EXPECT_NE(SavePreferences(), 0);  // as start-up calls it next
    EXPECT_EQ(ReadFile(PrefsPath() + ".bak"), "");
    EXPECT_EQ(ReadFile(PrefsPath()), site);
    // Instead of the reset warning, one kPrefsNotKeptWarningKey alert is raised, and one log
    // message names the last name tried.
    EXPECT_EQ(ResetWarnings(), 0u);
    size_t notKept = 0;
    for (const host::AlertRecord& a : Host().Alerts()) notKept += a.key == kPrefsNotKeptWarningKey;
    EXPECT_EQ(notKept, 1u);
    // The session still runs on the defaults, even though the file was not replaced.
    EXPECT_EQ(Prefs().engine.engineName.Str(), "Pellmora");
    ASSERT_EQ(Log().size(), 1u);
    EXPECT_TRUE(Log()[0].starts_with("preferences file \"" + PrefsPath() +
                                     "\" rejected (it is not a Jolex preferences file of version 114) and no copy "
                                     "could be kept (every name up to \"" +
                                     PrefsPath() + ".bak.1000\" is taken)"))
        << Log()[0];
    // Once the site has sorted it out, the next start writes again.
    WriteFile(PrefsPath(), "");
    // After the file is emptied, the next load writes the defaults again, so the earlier refusal
    // does not block a later start.
    EXPECT_EQ(LoadPreferences(), 0);
    EXPECT_EQ(Layout().substr(0, 15), "/configuration\n");
}

TEST_F(PrefsXmlTest, AFailedWriteKeepsTheOldFileAndAnswersMinusOne) {
    // A 2000-character engine name makes the saved file larger than 2000 bytes, so a 1500-byte
    // file-size limit must cut the next write short.
    StartUpWith(Doc("<engineName>" + std::string(2000, 's') + "</engineName>"));
    const std::string before = ReadFile(PrefsPath());
    ASSERT_GT(before.size(), 2000u);
    // A disk that takes only 1,500 more bytes of any file.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 1500;
    // The limit is lowered only around SavePreferences. The old limit is restored on the next
    // line, before any assertion runs.
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int16_t result = SavePreferences();
    setrlimit(RLIMIT_FSIZE, &saved);
    // The save answers -1 and the original bytes are intact. The temporary sibling has been
    // removed, and the last log message names the write step.
    EXPECT_EQ(result, -1);
    EXPECT_EQ(ReadFile(PrefsPath()), before);
    EXPECT_EQ(ConfigFolderEntries(), std::vector<std::string>{"KVN Jolex.prf"}) << "no temporary file stays behind";
    ASSERT_FALSE(Log().empty());
    EXPECT_TRUE(Log().back().starts_with("preferences not saved, the file is left as it was: write")) << Log().back();
}

TEST_F(PrefsXmlTest, BlanksInTextsAreKeptExactly) {
    StartUpWith(Doc("<hotFolder>  Hot  Folders  </hotFolder><type>\tA\n B </type>", "",
                    "<mappings><map ext=\" j \" script=\"  a  b \"/></mappings>"));
    // Leading, trailing and inner blanks, tabs and newlines are kept exactly as read, in element
    // texts and attribute values alike.
    EXPECT_EQ(Prefs().engine.hotFolder.Str(), "  Hot  Folders  ");
    EXPECT_EQ(Prefs().engine.type.Str(), "\tA\n B ");
    EXPECT_EQ(ScriptMappings().at(" j "), "  a  b ");
    // And they survive the rewrite.
    Prefs() = JolexPrefs{};
    ScriptMappings().clear();
    StartUpWith(ReadFile(PrefsPath()));
    EXPECT_EQ(Prefs().engine.hotFolder.Str(), "  Hot  Folders  ");
    EXPECT_EQ(Prefs().engine.type.Str(), "\tA\n B ");
    EXPECT_EQ(ScriptMappings().at(" j "), "  a  b ");
}

struct RoundTripCase {
    const char* name;
    std::string fileText;  // the value as the file holds it
    std::string value;     // the value as read
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class PrefsRoundTrip : public PrefsXmlTest, public ::testing::WithParamInterface<RoundTripCase> {};

// What Jolex writes it reads back to the same value, start after start, and
// the file is never rejected on the way.
TEST_P(PrefsRoundTrip, AValueSurvivesRestarts) {
    // Each start feeds the previous start's output back in, three times, so a value written
    // differently from how it was read would show up as a changed value or a rejection.
    std::string file = Doc("<engineName>" + GetParam().fileText + "</engineName>");
    for (int start = 0; start < 3; ++start) {
        Prefs() = JolexPrefs{};
        StartUpWith(file);
        EXPECT_EQ(Prefs().engine.engineName.Str(), GetParam().value) << "start " << start;
        file = ReadFile(PrefsPath());
    }
    EXPECT_EQ(ResetWarnings(), 0u);
}

// &#x0D; and &#x01; decode to control bytes, while &amp;#x41; stays the literal text &#x41;
// instead of being decoded a second time.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsRoundTrip,
    ::testing::Values(RoundTripCase{"Windows1252Bytes", "Caf\xE9 &amp; Bar", "Caf\xE9 & Bar"},
                      RoundTripCase{"ACharacterReferenceAsText", "&amp;#x41;", "&#x41;"},
                      RoundTripCase{"Utf8", "Caf\xC3\xA9 &amp; Bar", "Caf\xC3\xA9 & Bar"},
                      RoundTripCase{"ControlCharacters", "a&#x0D;&#x01;b", "a\r\x01" "b"},
                      RoundTripCase{"Quotes", "&apos;&quot;", "'\""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsXmlTest, NestingWithinTheLimitIsRead) {
    // 200 levels stay under the limit of 256, so the file parses and the engine name is still
    // read.
    StartUpWith(Doc("<engineName>E</engineName>" + NestedElements(200)));
    EXPECT_EQ(ResetWarnings(), 0u);
    EXPECT_EQ(Prefs().engine.engineName.Str(), "E");
}

TEST_F(PrefsXmlTest, TheLayoutIsTheXmlLibrarysOwn) {
    // ResetPreferences fills in the defaults, and then every field the defaults leave empty is
    // given text. That way no empty element is printed in the library's short form, which would
    // spoil the comparison.
    ResetPreferences();
    // Empty texts aside (the library reads "<a></a>" back as "<a />").
    Prefs().engine.instancePort.Set("1");
    Prefs().engine.type.Set("Server");
    Prefs().queue.instanceHost.Set("h");
    Prefs().queue.instancePort.Set("2");
    CommunicationMethods().push_back("second");
    ScriptMappings()["sh"] = "run.sh";
    ASSERT_EQ(SavePreferences(), 0);
    const std::string ours = ReadFile(PrefsPath());
    // The library reads it and prints it again in its standard layout.
    TiXmlDocument document;
    // TinyXML parses the saved bytes and prints them back with a four-space indent; the result
    // must equal the file exactly.
    document.Parse(ours.c_str());
    ASSERT_FALSE(document.Error());
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    document.Accept(&printer);
    EXPECT_EQ(ours, printer.Str());
    // The file's mode is the umask's choice, readable beyond its owner.
    EXPECT_NE(std::filesystem::status(PrefsPath()).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
}

// A site that keeps its settings elsewhere links the file into place: the
// settings are saved where the link points and the link stays.
TEST_F(PrefsXmlTest, ALinkedFileIsSavedWhereTheLinkPoints) {
    // shared.prf lies outside Config, and the preferences path is made a symbolic link to it.
    const std::string shared = BaseFolder() + "/shared.prf";
    WriteFile(shared, Doc("<engineName>Site</engineName>"));
    std::filesystem::create_directories(BaseFolder() + "/Config");
    std::filesystem::create_symlink(shared, PrefsPath());
    ASSERT_EQ(LoadPreferences(), 0);
    Prefs().engine.engineName.Set("Changed");
    ASSERT_EQ(SavePreferences(), 0);
    // After the save, the path is still a link and the new name is in the shared file, so the
    // write went through the link instead of replacing it.
    EXPECT_TRUE(std::filesystem::is_symlink(PrefsPath()));
    EXPECT_NE(ReadFile(shared).find("<engineName>Changed</engineName>"), std::string::npos);
}

// Links planted beside the file, where an older writer made its ".new" file
// and where a rejected file is kept, never lead a write into another file:
// the save writes a new hidden file of its own, and the kept copy takes the
// next free name.
TEST_F(PrefsXmlTest, LinksPlantedBesideTheFileAreNotWrittenThrough) {
    const std::string outside = BaseFolder() + "/outside.txt";
    WriteFile(outside, "keep");
    std::filesystem::create_directories(BaseFolder() + "/Config");
    // Both .new and .bak are links to outside.txt. The file at the preferences path is a rejected
    // one (version 9), so the load must keep a copy and the save must write.
    for (const char* suffix : {".new", ".bak"}) std::filesystem::create_symlink(outside, PrefsPath() + suffix);
    const std::string rejected = Doc("", "", "", "<signature>Jolex</signature><version>9</version>");
    WriteFile(PrefsPath(), rejected);
    ASSERT_EQ(LoadPreferences(), 0);
    ASSERT_EQ(SavePreferences(), 0);
    // outside.txt keeps its content, and the copy goes to .bak.2 because .bak is taken by the
    // link. The .new link is left in place, and no other entry is left in the folder.
    EXPECT_EQ(ReadFile(outside), "keep");
    EXPECT_EQ(ReadFile(PrefsPath() + ".bak.2"), rejected);
    EXPECT_TRUE(std::filesystem::is_symlink(PrefsPath() + ".new"));
    EXPECT_EQ(Layout().substr(0, 15), "/configuration\n");
    EXPECT_EQ(ConfigFolderEntries(),
              (std::vector<std::string>{"KVN Jolex.prf", "KVN Jolex.prf.bak", "KVN Jolex.prf.bak.2", "KVN Jolex.prf.new"}));
}

// Every rejected file is kept: a later one never replaces an earlier copy.
TEST_F(PrefsXmlTest, EachRejectedFileIsKeptUnderANameOfItsOwn) {
    // The first file is rejected for its version 9; the second is a cut-off document that is
    // rejected as malformed.
    const std::string first = Doc("<engineName>First</engineName>", "", "", "<signature>Jolex</signature><version>9</version>");
    const std::string second = "<configuration><signature>Jolex";
    WriteFile(PrefsPath(), first);
    ASSERT_EQ(LoadPreferences(), 0);
    WriteFile(PrefsPath(), second);
    ASSERT_EQ(LoadPreferences(), 0);
    // Each load takes the first free name, .bak and then .bak.2, and raises its own reset warning,
    // two in all.
    EXPECT_EQ(ReadFile(PrefsPath() + ".bak"), first);
    EXPECT_EQ(ReadFile(PrefsPath() + ".bak.2"), second);
    EXPECT_EQ(ResetWarnings(), 2u);
}

// A file that is there but cannot be read is the site's settings all the
// same: the session runs on the defaults, with a warning, and the file is
// never replaced. A pipe at the path is refused at once, never waited on.
struct UnreadableCase {
    const char* name;
    // A plain function that creates the unreadable entry at the given path. why is the exact
    // reason text the warning must contain.
    void (*make)(const std::string& path);
    const char* why;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class PrefsUnreadable : public PrefsXmlTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(PrefsUnreadable, IsLeftAloneForTheSession) {
    std::filesystem::create_directories(BaseFolder() + "/Config");
    GetParam().make(PrefsPath());
    // This records the entry's own type without following links, so the check after load and save
    // shows the entry was neither replaced nor removed.
    const auto before = std::filesystem::symlink_status(PrefsPath()).type();
    std::error_code error;
    const uintmax_t size =
        std::filesystem::is_regular_file(PrefsPath(), error) ? std::filesystem::file_size(PrefsPath()) : 0;
    // Load and save both answer -1, the defaults stay in force, and exactly one warning is raised,
    // whose text is compared in full.
    EXPECT_EQ(LoadPreferences(), -1);
    EXPECT_EQ(SavePreferences(), -1);
    EXPECT_EQ(Prefs().engine.engineName.Str(), "Pellmora");
    EXPECT_EQ(std::filesystem::symlink_status(PrefsPath()).type(), before);
    if (size != 0) {
        EXPECT_EQ(std::filesystem::file_size(PrefsPath()), size);
    }
    EXPECT_EQ(ConfigFolderEntries(), std::vector<std::string>{"KVN Jolex.prf"});
    std::vector<std::string> warnings;
    for (const host::AlertRecord& a : Host().Alerts())
        if (a.kind == host::CAlert::Kind::Warning) warnings.push_back(a.text);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "The Jolex preferences file \"" + PrefsPath() + "\" cannot be read (" + GetParam().why +
                               "). Jolex runs on the defaults until the next start; the file was left unchanged.");
    ASSERT_FALSE(Log().empty());
    EXPECT_TRUE(Log().back().starts_with("preferences file \"" + PrefsPath() + "\" cannot be read")) << Log().back();
}

// The LinkLoop reason is the system's own error text for a link that points to itself; the other
// reasons come from Jolex's checks.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrefsUnreadable,
    ::testing::Values(
        UnreadableCase{"PipeWithoutWriter", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); },
                       "it is not a regular file"},
        UnreadableCase{"Folder", [](const std::string& p) { std::filesystem::create_directory(p); },
                       "it is not a regular file"},
        UnreadableCase{"LinkLoop", [](const std::string& p) { std::filesystem::create_symlink(p, p); },
                       "Too many levels of symbolic links"},
        UnreadableCase{"TooLarge",
                       [](const std::string& p) {
                           // The file starts with a short XML opening and is then extended to
                           // 5242880 bytes, above the 4194304 limit quoted in the reason.
                           std::ofstream(p) << "<?xml version=\"1.0\" ?><configuration>";
                           std::filesystem::resize_file(p, 5 * 1024 * 1024);
                       },
                       "it holds 5242880 bytes, more than the 4194304 a preferences file may"}),
    [](const auto& info) { return std::string(info.param.name); });

// A site protects its settings by marking the file read-only: the file is
// read, but never replaced, whoever runs the host.
TEST_F(PrefsXmlTest, AFileMarkedReadOnlyIsReadButNotReplaced) {
    StartUpWith(Doc("<engineName>Site</engineName>"));
    const std::string before = ReadFile(PrefsPath());
    // After the first start has written the file, its mode is cut to read-only for the owner and
    // group.
    std::filesystem::permissions(PrefsPath(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    ASSERT_EQ(LoadPreferences(), 0);
    EXPECT_EQ(Prefs().engine.engineName.Str(), "Site");
    Prefs().engine.engineName.Set("Changed");
    // Reading still succeeds, but the save answers -1. The bytes and the mode stay unchanged, no
    // temporary file is left, and the log ends with the replace step and the EACCES message.
    EXPECT_EQ(SavePreferences(), -1);
    EXPECT_EQ(ReadFile(PrefsPath()), before);
    EXPECT_EQ(std::filesystem::status(PrefsPath()).permissions() & std::filesystem::perms::owner_write,
              std::filesystem::perms::none);
    EXPECT_EQ(ConfigFolderEntries(), std::vector<std::string>{"KVN Jolex.prf"}) << "no temporary file stays behind";
    ASSERT_FALSE(Log().empty());
    EXPECT_EQ(Log().back(), "preferences not saved, the file is left as it was: replace \"" + PrefsPath() +
                                "\": " + std::strerror(EACCES));
}

TEST_F(PrefsXmlTest, AFileThatCannotBeWrittenAnswersMinusOne) {
    // A folder at the preferences path makes the save answer -1, even with a complete set of
    // defaults to write.
    std::filesystem::create_directories(PrefsPath());  // a folder in the file's place
    ResetPreferences();
    EXPECT_EQ(SavePreferences(), -1);
}

}  // namespace
}  // namespace jolextest
