// The hot-folder watcher with a real job script run by the script launcher,
// ticking on the host's virtual clock.
#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/file_chooser.h"
#include "host/file_ops.h"
#include "host/session.h"
#include "hot_folder.h"
#include "job_extension.h"
#include "job_queue_scan.h"
#include "job_script.h"
#include "jolex_prefs.h"
#include "jolex_test_support.h"
#include "kvn/module_interface.h"
#include "writer_check.h"

namespace jolextest {
namespace {

namespace fs = std::filesystem;

// The job script: records what it saw (its arguments in the environment and
// on standard input, whether the job file exists while it runs) and answers
// "done <name>"; a job named "fail…" fails with status 3, "big…" answers 2,000 bytes.
constexpr const char* kJobScript = R"PY(#!/usr/bin/env python3
import json, os, sys
stdin = sys.stdin.read()
job = json.loads(os.environ.get("gJobJSON", "{}"))
path = job.get("jobFilePath", "")
with open(os.environ["JOLEX_TEST_RECORD"], "a", encoding="utf-8") as f:
    f.write(json.dumps({"source": os.environ.get("gJobSource"), "json": os.environ.get("gJobJSON"),
                        "stdin": json.loads(stdin), "exists": os.path.isfile(path), "path": path}) + "\n")
name = os.path.basename(path)
sys.stdout.write("r" * 2000 if name.startswith("big") else "done " + name)
sys.exit(3 if name.startswith("fail") else 0)
)PY";

// One line of the record file the job script appends. source and json come from its environment
// and are empty when a variable was absent. The stdin fields come from the JSON it read on
// standard input, and exists tells whether the job file was present while it ran.
struct ScriptRecord {
    std::string source, json, path;
    std::string stdinSource, stdinJson;
    bool exists = false;
};

// The hot folder "hot" is given relative to the base folder, so it resolves to work_/queue/hot.
// The watcher ticks once a second. The script is mapped under the extension "json" without its
// dot, and JOLEX_TEST_RECORD tells the script where to append its records.
class HotFolderTest : public JolexTest {
protected:
    void SetUp() override {
        JolexTest::SetUp();
        ResetPreferences();
        Prefs().queue.baseFolderPath.Set(work_ / "queue/");
        Prefs().engine.hotFolder.Set("hot");
        Prefs().folderWatcher.tickInterval = 1;
        fs::create_directories(Hot());
        WriteFile(Script(), kJobScript);
        // The script runs through its #! line, so the owner needs execute permission.
        fs::permissions(Script(), fs::perms::owner_all);
        ScriptMappings()["json"] = Script();
        setenv("JOLEX_TEST_RECORD", (work_ / "record.jsonl").c_str(), 1);
    }
    std::string Script() const { return work_ / "scripts/job.py"; }
    std::string Hot() const { return work_ / "queue/hot"; }
    std::string InProcess() const { return Hot() + "/in_process"; }
    std::string Completed() const { return Hot() + "/completed"; }

    // A job file whose modification time lies `age` seconds back.
    std::string Job(const std::string& name, int age, const std::string& content = "{}") {
        // Backdating the modification time orders the jobs: a larger age means an older file and
        // is taken first.
        const std::string path = Hot() + "/" + name;
        WriteFile(path, content);
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age));
        return path;
    }
    // One watcher tick per 1000 ms of the host's virtual clock, given the one-second interval set
    // up above.
    void Tick(int n = 1) { Host().RunIdle(1000u * static_cast<unsigned>(n)); }
    std::vector<ScriptRecord> Records() const {
        std::vector<ScriptRecord> records;
        // Records are read afresh on each call and accumulate over every script run in the test.
        std::istringstream lines(ReadFile(work_ / "record.jsonl"));
        std::string line;
        while (std::getline(lines, line)) {
            rapidjson::Document d;
            d.Parse(line.c_str());
            ScriptRecord r;
            r.source = d["source"].IsString() ? d["source"].GetString() : "";
            r.json = d["json"].IsString() ? d["json"].GetString() : "";
            r.path = d["path"].GetString();
            r.exists = d["exists"].GetBool();
            if (d["stdin"].HasMember("gJobSource")) r.stdinSource = d["stdin"]["gJobSource"].GetString();
            if (d["stdin"].HasMember("gJobJSON")) r.stdinJson = d["stdin"]["gJobJSON"].GetString();
            records.push_back(r);
        }
        return records;
    }
    size_t LogCount(const std::string& prefix) const {
        const auto log = Log();
        // Counts log entries by prefix, so an entry may carry more text after the part a test
        // checks.
        return static_cast<size_t>(std::count_if(log.begin(), log.end(), [&](const std::string& m) { return m.starts_with(prefix); }));
    }
    std::string ExpectedJobJson(const std::string& name) const {
        // This is what the script should find in gJobJSON. The job path lies in in_process, since
        // the file is moved there before the script runs.
        return "{\"baseFolderPath\":\"" + (work_ / "queue/") + "\",\"jobFilePath\":\"" + InProcess() + "/" + name + "\"}";
    }

    vdptest::TempFolder work_;
};

TEST(JobFileExtensionTest, FromTheLastDotWithTheDot) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a.json", ".json"}, {"a.b.json", ".json"}, {"noext", ""}, {".json", ".json"}, {"a.", "."}, {"A.JSON", ".JSON"}};
    for (const auto& [name, extension] : cases) EXPECT_EQ(JobFileExtension(name), extension) << name;
}

// The first candidate is the starting choice. A later one replaces it only when it is readable and
// strictly older, so equal dates keep the earlier one, and an unreadable entry never takes over.
TEST(PickOldestTest, TheFirstListedStaysUnlessStrictlyOlder) {
    struct Case {
        std::vector<std::pair<bool, uint32_t>> files;  // readable, date
        size_t chosen;
    };
    const std::vector<Case> cases = {
        {{{true, 5}, {true, 5}}, 0},
        {{{true, 5}, {true, 4}}, 1},
        {{{false, 0}, {true, 1}}, 0},
        {{{true, 9}, {false, 0}, {true, 3}}, 2},
        {{{true, 3}, {true, 2}, {true, 2}}, 1},
    };
    for (const Case& c : cases) {
        std::vector<JobCandidate> candidates;
        // Only the readable flag and the date vary between candidates.
        for (const auto& [readable, date] : c.files) candidates.push_back({{}, "", readable, date});
        EXPECT_EQ(PickOldest(candidates), c.chosen);
    }
}

// b.json (50 s) and a.json (100 s) are mapped. c.JSON is older but its upper-case extension
// matches no mapping, d.txt and noext have no mapping, and e.json is a folder, so a.json is the
// oldest file that may be taken.
TEST_F(HotFolderTest, TakesTheOldestMappedFileOnePerTickAndFilesItAway) {
    Job("b.json", 50);
    Job("a.json", 100);
    Job("c.JSON", 200);
    Job("d.txt", 300);
    Job("noext", 300);
    fs::create_directories(Hot() + "/e.json");
    EXPECT_EQ(StartFolderWatcher(), 0);
    EXPECT_TRUE(FolderWatcherRunning());
    EXPECT_EQ(Log(), std::vector<std::string>{"Watching folder: " + Hot()});

    Tick();  // first look: nothing is taken before it was seen to rest
    EXPECT_TRUE(Records().empty());
    // The second tick takes a.json, runs its script and files it in completed. b.json waits for
    // the next tick, since one file is taken per tick.
    Tick();
    ASSERT_EQ(Records().size(), 1u);
    const ScriptRecord a = Records()[0];
    EXPECT_EQ(a.source, "hotFolder");
    EXPECT_EQ(a.json, ExpectedJobJson("a.json"));
    EXPECT_EQ(a.stdinSource, "hotFolder");
    EXPECT_EQ(a.stdinJson, a.json);
    // The script saw the job file in in_process while it ran.
    EXPECT_TRUE(a.exists);
    EXPECT_TRUE(fs::exists(Completed() + "/a.json"));
    EXPECT_TRUE(fs::exists(Hot() + "/b.json"));
    EXPECT_EQ(Log(), (std::vector<std::string>{"Watching folder: " + Hot(), "Processing file a.json",
                                              "Script Result: done a.json", "Processed file: " + Hot() + "/a.json"}));
    Tick();
    ASSERT_EQ(Records().size(), 2u);
    EXPECT_EQ(Records()[1].json, ExpectedJobJson("b.json"));
    // Nothing left in the hot folder can be taken, so three more ticks run no script.
    Tick(3);
    EXPECT_EQ(Records().size(), 2u);
    for (const char* untouched : {"c.JSON", "d.txt", "noext", "e.json"}) EXPECT_TRUE(fs::exists(Hot() + "/" + untouched));
    EXPECT_TRUE(fs::is_empty(InProcess()));
}

// fail.json is older and runs first, ending with status 3. ok.json runs next and is deleted once
// its script succeeds. Its result is still logged even though the run failed.
TEST_F(HotFolderTest, DeleteFilesRemovesOnlyJobsWhoseScriptSucceeded) {
    Prefs().folderWatcher.deleteFiles = true;
    Job("fail.json", 100);
    Job("ok.json", 50);
    StartFolderWatcher();
    Tick(3);
    ASSERT_EQ(Records().size(), 2u);
    EXPECT_FALSE(fs::exists(Completed() + "/ok.json"));
    EXPECT_FALSE(fs::exists(InProcess() + "/ok.json"));
    // The failed job's file is its only trace: kept in "completed".
    EXPECT_TRUE(fs::exists(Completed() + "/fail.json"));
    EXPECT_EQ(LogCount("Script failed with status 3"), 1u);
    EXPECT_EQ(LogCount("Script Result: done fail.json"), 1u);
}

// The same fixture with the base's WithLauncher answering false.
class HotFolderWithoutLauncherTest : public HotFolderTest {
protected:
    bool WithLauncher() const override { return false; }
};

// With no launcher the run yields an empty result and status -1, so deleteFiles leaves the file in
// completed.
TEST_F(HotFolderWithoutLauncherTest, AJobNoLauncherTookIsKept) {
    Prefs().folderWatcher.deleteFiles = true;
    Job("a.json", 10);
    StartFolderWatcher();
    Tick(2);
    EXPECT_TRUE(fs::exists(Completed() + "/a.json"));
    EXPECT_EQ(LogCount("Script Result: <Empty>"), 1u);
    EXPECT_EQ(LogCount("Script failed with status -1"), 1u);
}

TEST_F(HotFolderTest, AnOddNameReachesTheScriptEscaped) {
    // The name holds a single quote, double quotes, UTF-8 letters, a four-byte emoji and a
    // backslash. It has to reach the script's path unchanged through the JSON.
    const std::string name = "o'dd \"q\" n\xC3\xA4me \xF0\x9F\x98\x80 x\\y.json";
    Job(name, 10);
    StartFolderWatcher();
    Tick(2);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].path, InProcess() + "/" + name);
    EXPECT_TRUE(Records()[0].exists);
    EXPECT_TRUE(fs::exists(Completed() + "/" + name));
    EXPECT_EQ(LogCount("Processing file " + name), 1u);
}

// Choosing a file and running it use one extension rule: a file that is taken
// always finds its script.
TEST_F(HotFolderTest, ANameThatIsOnlyAnExtensionIsTakenAndRun) {
    // The name ".json" has the mapped extension, so it is taken and run like any other job.
    Job(".json", 10);
    StartFolderWatcher();
    Tick(2);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(LogCount("Script Result: done .json"), 1u);
    EXPECT_TRUE(fs::exists(Completed() + "/.json"));
}

TEST_F(HotFolderTest, ANameThatIsNoTextIsPassedOverAndReportedOnce) {
    Job("\xFF\xFE.json", 100);
    Job("good.json", 10);
    StartFolderWatcher();
    Tick(4);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(LogCount("Job file name cannot be read as text; passed over: ??.json"), 1u);
    EXPECT_TRUE(fs::exists(Hot() + "/\xFF\xFE.json"));
}

TEST_F(HotFolderTest, AnEarlierInProcessCopyIsKeptUnderANewName) {
    // This stands for a file that an earlier run left in in_process. It is reported when the
    // watcher starts, before any tick.
    WriteFile(InProcess() + "/a.json", "crashed job");
    Job("a.json", 10, "new job");
    StartFolderWatcher();
    EXPECT_EQ(LogCount("Files left in \"in_process\" by an earlier run: \"a.json\""), 1u);
    Tick(2);
    // The leftover gets the first free "(kept n)" name before the new job is moved in beside it.
    EXPECT_EQ(ReadFile(InProcess() + "/a (kept 1).json"), "crashed job");
    EXPECT_EQ(ReadFile(Completed() + "/a.json"), "new job");
    EXPECT_EQ(LogCount("Earlier copy of \"a.json\" in \"in_process\" kept as \"a (kept 1).json\""), 1u);
}

TEST_F(HotFolderTest, AnOlderCompletedJobOfTheSameNameIsKeptUnderANewName) {
    // With "a (kept 1).json" already taken, the older completed a.json moves to the next free
    // number, 2. The existing kept copy is left alone.
    WriteFile(Completed() + "/a.json", "last week");
    WriteFile(Completed() + "/a (kept 1).json", "the week before");
    Job("a.json", 10, "today");
    StartFolderWatcher();
    Tick(2);
    EXPECT_EQ(ReadFile(Completed() + "/a.json"), "today");
    EXPECT_EQ(ReadFile(Completed() + "/a (kept 1).json"), "the week before");
    EXPECT_EQ(ReadFile(Completed() + "/a (kept 2).json"), "last week");
    EXPECT_EQ(LogCount("Earlier copy of \"a.json\" in \"completed\" kept as \"a (kept 2).json\""), 1u);
}

// fault is the file operation made to fail on the oldest job. loggedOnce has HOT standing in for
// the in_process path. processingEntries is 1 when opening fails, since that happens before
// "Processing file" is logged. It is 2 when moving fails, since the failed try and the later
// successful one each log it.
struct BlockedCase {
    const char* name;
    host::FileOpsFaults::Op fault;
    std::string loggedOnce;  // the entry about the blocked file, with the hot folder as HOT
    size_t processingEntries;  // "Processing file a.json" entries in the end
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const BlockedCase& c, std::ostream* os) { *os << c.name; }

class BlockedJobTest : public HotFolderTest, public ::testing::WithParamInterface<BlockedCase> {};

// The oldest file cannot be taken: the next one is, the same tick, and the
// blocked file is reported once however many ticks pass.
TEST_P(BlockedJobTest, DoesNotStallTheQueue) {
    // a.json is oldest and blocked. On the second tick b.json is taken instead, and five ticks
    // later c.json is too.
    const std::string blocked = Job("a.json", 100);
    Job("b.json", 50);
    Job("c.json", 10);
    host::FileOpsFaults::Fail(GetParam().fault, blocked);
    StartFolderWatcher();
    Tick(2);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].json, ExpectedJobJson("b.json"));
    Tick(5);
    EXPECT_EQ(Records().size(), 2u);
    std::string logged = GetParam().loggedOnce;
    // The move error names in_process as the target folder, so the placeholder is swapped for that
    // path.
    if (const size_t at = logged.find("HOT"); at != std::string::npos) logged.replace(at, 3, InProcess());
    EXPECT_EQ(LogCount(logged), 1u);
    EXPECT_LE(LogCount("Processing file a.json"), 1u);
    EXPECT_TRUE(fs::exists(blocked));
    // Once it can be taken, it is.
    host::FileOpsFaults::Clear();
    // Once the fault is cleared, one tick is enough: the file has already been seen at rest.
    Tick();
    EXPECT_EQ(Records().size(), 3u);
    EXPECT_EQ(LogCount("Processing file a.json"), GetParam().processingEntries);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BlockedJobTest,
    ::testing::Values(BlockedCase{"CannotOpen", host::FileOpsFaults::Op::Open,
                                  "Job file cannot be opened; passed over until it can: \"a.json\"", 1},
                      BlockedCase{"CannotMove", host::FileOpsFaults::Op::Move,
                                  "Error: unable to move file \"a.json\" to folder \"HOT", 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HotFolderTest, ATickThatThrowsIsLoggedAndTheWatcherGoesOn) {
    const std::string path = Job("a.json", 10);
    // Reading a.json's modification date now throws on every tick, the first look included, which
    // makes two log entries for two ticks.
    host::FileOpsFaults::Throw(host::FileOpsFaults::Op::ModificationDate, path);
    StartFolderWatcher();
    Tick(2);
    EXPECT_EQ(LogCount("folder watcher tick failed: file system error on " + path), 2u);
    EXPECT_TRUE(FolderWatcherRunning());
    host::FileOpsFaults::Clear();
    // The throwing ticks never saw the file at rest, so it takes a fresh look and one more tick
    // before it is taken.
    Tick(2);
    EXPECT_EQ(Records().size(), 1u);
}

TEST_F(HotFolderTest, AFileStillGrowingIsNotTaken) {
    // A file is taken only after a look finds it unchanged since the one before. Rewriting it
    // between the first and second ticks changes its size and time, so the second tick waits and
    // the third takes it.
    const std::string path = Job("a.json", 100, "{");
    StartFolderWatcher();
    Tick();
    WriteFile(path, "{\"half\":");
    Tick();
    EXPECT_TRUE(Records().empty());
    Tick();
    EXPECT_EQ(Records().size(), 1u);
}

TEST_F(HotFolderTest, AFileHeldOpenByAPausedWriterIsNotTaken) {
    const std::string path = Job("a.json", 100, "{\"half\":");
    // Without leases only the file's rest can tell, which this writer defeats.
    if (WriterHoldsFile(path) == WriterState::kUnknown) GTEST_SKIP() << "no file leases here";
    {
        // An append stream keeps the file open for writing. With leases the watcher sees it held
        // and leaves it, however long it rests.
        std::ofstream writer(path, std::ios::app);
        ASSERT_TRUE(writer);
        StartFolderWatcher();
        Tick(4);
        EXPECT_TRUE(Records().empty());
        EXPECT_TRUE(fs::exists(path));
        writer << "1}";
    }
    // Closing the writer at the end of the scope flushes "1}". It then takes a look and one more
    // tick before the completed file holds the whole text.
    Tick(2);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(ReadFile(Completed() + "/a.json"), "{\"half\":1}");
}

TEST_F(HotFolderTest, ALongScriptResultIsCutInTheLog) {
    Job("big.json", 10);
    StartFolderWatcher();
    Tick(2);
    const auto log = Log();
    const auto it = std::find_if(log.begin(), log.end(), [](const std::string& m) { return m.starts_with("Script Result: "); });
    ASSERT_NE(it, log.end());
    // The log entry is cut to 1023 bytes in all. Taking off the 15-byte "Script Result: " prefix
    // leaves 1008 of the script's 2000 characters.
    EXPECT_EQ(*it, "Script Result: " + std::string(1023 - 15, 'r'));
}

TEST_F(HotFolderTest, TheTickIntervalIsInSeconds) {
    Prefs().folderWatcher.tickInterval = 15;
    Job("a.json", 10);
    StartFolderWatcher();
    // At 15 seconds a tick only takes its first look, and at 30 seconds the file is taken. One
    // millisecond short of that, nothing has run.
    Host().RunIdle(29999);
    EXPECT_TRUE(Records().empty());
    Host().RunIdle(1);
    EXPECT_EQ(Records().size(), 1u);
}

TEST_F(HotFolderTest, AStartWhileRunningLogsAgainWithoutASecondTimer) {
    for (int i = 0; i < 4; ++i) Job("j" + std::to_string(i) + ".json", 100 - i);
    StartFolderWatcher();
    // A second start logs "Watching folder" again. Three ticks then run exactly two jobs, a look
    // plus one per tick, which shows only one timer is ticking.
    StartFolderWatcher();
    EXPECT_EQ(LogCount("Watching folder: "), 2u);
    Tick(3);
    EXPECT_EQ(Records().size(), 2u);
    StopFolderWatcher();
    EXPECT_FALSE(FolderWatcherRunning());
    Tick(3);
    EXPECT_EQ(Records().size(), 2u);
    // The watched folder's text is still there after the stop.
    EXPECT_EQ(WatchedFolderText(), Hot());
}

// methods are the communication methods, hotFolder is the folder preference, and runs tells
// whether the watcher should end up running.
struct StartCase {
    const char* name;
    std::vector<std::string> methods;
    const char* hotFolder;
    bool runs;
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class WatcherStartTest : public HotFolderTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(WatcherStartTest, StartsOnlyWithMethodsAndAnExistingFolder) {
    CommunicationMethods() = GetParam().methods;
    Prefs().engine.hotFolder.Set(GetParam().hotFolder);
    // The start returns 0 whether or not the watcher runs. Only a running watcher logs its single
    // "Watching folder" entry.
    EXPECT_EQ(StartFolderWatcher(), 0);
    EXPECT_EQ(FolderWatcherRunning(), GetParam().runs);
    EXPECT_EQ(Log().size(), GetParam().runs ? 1u : 0u);
}

// Any non-empty method list will do. An empty hot folder, or one that does not exist ("cold"),
// keeps the watcher from starting.
INSTANTIATE_TEST_SUITE_P(Cases, WatcherStartTest,
                         ::testing::Values(StartCase{"Default", {"hotFolder"}, "hot", true},
                                           StartCase{"AnyMethod", {"soap"}, "hot", true},
                                           StartCase{"NoMethods", {}, "hot", false},
                                           StartCase{"NoHotFolder", {"hotFolder"}, "", false},
                                           StartCase{"MissingFolder", {"hotFolder"}, "cold", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HotFolderTest, AChosenJobRunsInPlaceAndShowsItsResult) {
    // The file lies outside the hot folder and is run where it is: it is neither moved nor filed.
    const std::string chosen = work_ / "elsewhere/x.json";
    WriteFile(chosen, "{}");
    host::FileChooserAnswers::PresetChoice(chosen);
    EXPECT_EQ(RunChosenJobFile(), 0);
    EXPECT_EQ(host::FileChooserAnswers::LastTitle(), "Choose a Job File:");
    EXPECT_TRUE(host::FileChooserAnswers::LastOfferedAllFiles());
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0].path, chosen);
    EXPECT_TRUE(fs::exists(chosen));
    ASSERT_FALSE(Host().Alerts().empty());
    // The chosen job's result goes to an alert, and no watcher log file is written.
    EXPECT_EQ(Host().Alerts().back().text, "Script Result: done x.json");
    EXPECT_FALSE(fs::exists(LogPath()));

    // Cancelled: nothing runs.
    EXPECT_EQ(RunChosenJobFile(), 0);
    EXPECT_EQ(Records().size(), 1u);

    // No script for the extension: -1 and an empty result.
    WriteFile(work_ / "elsewhere/x.txt", "");
    host::FileChooserAnswers::PresetChoice(work_ / "elsewhere/x.txt");
    EXPECT_EQ(RunChosenJobFile(), -1);
    EXPECT_EQ(Host().Alerts().back().text, "Script Result: <Empty>");
}

TEST_F(HotFolderTest, AScriptPathWithoutFolderIsLeftToTheLauncher) {
    // The mapping gives only a bare file name, so the launcher finds the script in its own scripts
    // folder. LastScriptPath shows the full path it resolved.
    ScriptMappings()["json"] = "job.py";
    host::InterfacePtr<kvn::IScriptLauncherControl> control(host::GetExecutionContextSession(),
                                                             kvn::IID_ISCRIPTLAUNCHERCONTROL);
    ASSERT_TRUE(control);
    control->SetScriptsFolder(work_ / "scripts");
    WriteFile(work_ / "x.json", "{}");
    ScriptResult result;
    EXPECT_EQ(RunJobFile(host::IDFile(work_ / "x.json"), result), 0);
    EXPECT_EQ(control->LastScriptPath(), Script());
    EXPECT_EQ(result.Text(), "done x.json");
    // Clearing the scripts folder keeps this setting out of later tests.
    control->SetScriptsFolder("");
}

}  // namespace
}  // namespace jolextest
