// A job watched and steered from outside through vdphost: the status file and
// the status JSON on their intervals, with a loopback engine that copies the
// status file aside at every post; a cancel written into the command file, or
// answered by the engine, ends the job with exit 3.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/postcard_job.h"
#include "support/program_run.h"
#include "support/temp_folder.h"
#include "support/test_engine.h"

namespace {

namespace fs = std::filesystem;

using vdptest::ReadFileBytes;

std::string StatusText(int percent, int printed) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sessionstate error=\"0\" status=\"2\" percentcomplete=\"" +
           std::to_string(percent) +
           "\" missingfonts=\"0\" oversetboxes=\"0\" missingpictures=\"0\" pagesetsomitted=\"0\" pagesetsprinted=\"" +
           std::to_string(printed) + "\" pagesomittedbyrule=\"0\" />\n";
}

std::string StatusJson(int percent, int printed) {
    return "{\"errorCode\":\"0\",\"errorDescription\":\"\",\"statusCode\":\"2\",\"percentComplete\":\"" +
           std::to_string(percent) +
           "\",\"missingFonts\":\"0\",\"oversetBoxes\":\"0\",\"missingPictures\":\"0\",\"pagesetsOmitted\":\"0\","
           "\"pagesetsPrinted\":\"" +
           std::to_string(printed) + "\",\"pagesOmittedByRule\":\"0\"}";
}

size_t Count(const std::string& text, const std::string& what) { return vdptest::CountOccurrences(text, what); }

class VdphostStatusTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(vdptest::PreparePostcardJob(folder_.path(), 5)); }

    // Five records, one page set per batch: a record range per record, at 20, 40, ... 100 percent.
    // `shellPrefix` runs before vdphost in the same shell (a limit, say).
    vdptest::ProgramRun RunJob(int commandInterval, const std::string& shellPrefix = "") {
        std::ofstream(folder_ / "job.json")
            << R"({"document": "postcard_merge.json", "data": "postcard_data.csv", "pictureFields": {"34": "Photo"},
            "pageSetsPerBatch": 1, "options": {"baseJobName": "Postcard", "jobFolder": "out"},
            "status": {"file": "status.xml", "fileInterval": 20, "commandFile": "command.xml", "commandFileInterval": )"
            << commandInterval << R"(, "url": "http://127.0.0.1:)" << engine_.Port()
            << R"(/status", "urlInterval": 20}})";
        return vdptest::RunProgram(shellPrefix + "'" + VDP_BUILD_DIR + "/bin/vdphost' job '" + folder_ / "job.json" +
                                   "' --verbose --roaming-folder '" + folder_ / "roaming" + "' 2>&1");
    }

    std::vector<std::string> Bodies() const {
        std::vector<std::string> bodies;
        for (const vdptest::EngineRequest& request : engine_.Requests()) bodies.push_back(request.body);
        return bodies;
    }

    // Merges (504 with merge 1) follow every counting 504: two per batch.
    static size_t Merges(const std::string& output) { return Count(output, " 504") / 2; }

    vdptest::TempFolder folder_;
    vdptest::TestEngine engine_;
};

TEST_F(VdphostStatusTest, StatusFileAndPostsAtEveryTwentyPercent) {
    engine_.CopyAsideAtEveryRequest(folder_ / "status.xml", folder_ / "copy-");
    const vdptest::ProgramRun run = RunJob(100);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> bodies = Bodies();
    ASSERT_EQ(bodies.size(), 5u) << run.output;
    for (int i = 1; i <= 5; ++i) {
        EXPECT_EQ(bodies[i - 1], StatusJson(20 * i, i));
        EXPECT_EQ(ReadFileBytes(folder_ / ("copy-" + std::to_string(i))), StatusText(20 * i, i)) << i;
    }
    // A JSON reader sees the members in their order, every value a string.
    std::ofstream(folder_ / "body.json") << bodies[1];
    const vdptest::ProgramRun keys = vdptest::RunProgram(
        "python3 -c 'import json,sys; d=json.load(open(sys.argv[1]), object_pairs_hook=list); "
        "print(\",\".join(k for k, v in d), all(isinstance(v, str) for k, v in d))' '" + folder_ / "body.json" + "'");
    EXPECT_EQ(keys.output,
              "errorCode,errorDescription,statusCode,percentComplete,missingFonts,oversetBoxes,missingPictures,"
              "pagesetsOmitted,pagesetsPrinted,pagesOmittedByRule True\n");
    EXPECT_EQ(ReadFileBytes(folder_ / "status.xml"), StatusText(100, 5));
    for (const auto& entry : fs::directory_iterator(folder_.path()))
        EXPECT_EQ(entry.path().filename().string().find("status.xml.tmp"), std::string::npos) << entry.path();
}

TEST_F(VdphostStatusTest, ACancelInTheCommandFileEndsTheJobAtTheNextRange) {
    // Written while the engine answers the post at 40; the command file is read
    // before the post, so the next range (60) finds it.
    engine_.WriteFileAtRequest(2, folder_ / "command.xml", "<sessioncommand action=\"cancel\"/>");
    const vdptest::ProgramRun run = RunJob(0);
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("job events: 1"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("The job was cancelled before it was complete."), std::string::npos);
    EXPECT_NE(run.output.find("Job files written before the cancel are incomplete"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(folder_ / "status.xml"), StatusText(60, 3));
    EXPECT_EQ(Merges(run.output), 3u) << run.output;
}

TEST_F(VdphostStatusTest, ACancelReadOnlyAtTheEndLeavesTheJobComplete) {
    // Due only at 100 %: every job file is written and delivered by then.
    engine_.WriteFileAtRequest(1, folder_ / "command.xml", "<sessioncommand action=\"cancel\"/>");
    const vdptest::ProgramRun run = RunJob(100);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("cancel"), std::string::npos) << run.output;
    EXPECT_EQ(Merges(run.output), 5u) << run.output;
}

// Also behind a declaration the parser ends at its first '>' (not at "?>").
TEST_F(VdphostStatusTest, ACommandFileNestedTooDeeplyEndsTheJobNormallyOnASmallStack) {
    for (const std::string start : {"", "<?xml version=\"1.0\">"}) {
        std::string nested = start;
        for (int i = 0; i < 21'800; ++i) nested += "<a>";
        std::ofstream(folder_ / "command.xml", std::ios::trunc) << nested;
        const vdptest::ProgramRun run = RunJob(20, "ulimit -s 1024; ");
        EXPECT_EQ(run.exitCode, 0) << start << run.output;
        EXPECT_NE(run.output.find("Elements are nested too deeply."), std::string::npos) << run.output;
        EXPECT_EQ(Merges(run.output), 5u) << run.output;
    }
}

TEST_F(VdphostStatusTest, ACancelingReplyEndsTheJob) {
    engine_.AnswerRequest(2, 200, "{\"status\":\"canceling\"}");
    const vdptest::ProgramRun run = RunJob(100);
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("job events: 1"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFileBytes(folder_ / "status.xml"), StatusText(40, 2));
    EXPECT_EQ(Bodies().size(), 2u);
    EXPECT_EQ(Merges(run.output), 2u) << run.output;
}

// A command file the driver does not read (too large, or not a regular file)
// would hide a cancel: the job says so, once.
struct UnreadCommandFile {
    const char* name;
    void (*make)(const std::string& path);
    const char* reason;
};

void PrintTo(const UnreadCommandFile& c, std::ostream* os) { *os << c.name; }

class VdphostUnreadCommandFileTest : public VdphostStatusTest,
                                     public ::testing::WithParamInterface<UnreadCommandFile> {};

TEST_P(VdphostUnreadCommandFileTest, IsSaidOnceAsADriverMessage) {
    GetParam().make(folder_ / "command.xml");
    const vdptest::ProgramRun run = RunJob(20, "ulimit -t 120; ");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string message =
        "driver message: The command file command.xml is not read: " + std::string(GetParam().reason) + "\n";
    EXPECT_EQ(Count(run.output, message), 1u) << run.output;
    EXPECT_EQ(Merges(run.output), 5u) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Files, VdphostUnreadCommandFileTest,
    ::testing::Values(
        UnreadCommandFile{"LargerThanTheLimit",
                          [](const std::string& path) {
                              std::ofstream(path) << "<sessioncommand action=\"cancel\"/><!--" << std::string(65'536, ' ')
                                                  << "-->";
                          },
                          "it holds 65576 bytes, more than the 65536 a command file may hold."},
        UnreadCommandFile{"Folder", [](const std::string& path) { fs::create_directory(path); },
                          "it is not a regular file."},
        UnreadCommandFile{"PipeWithoutWriter", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
                          "it is not a regular file."}),
    [](const ::testing::TestParamInfo<UnreadCommandFile>& info) { return std::string(info.param.name); });

}  // namespace
