// The host program's job mode: bin/vdphost runs a small postcard job through
// the merge plug-in and the output driver; the exit code and the printed
// report tell how the job ended.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <rapidjson/document.h>

#include "support/postcard_job.h"
#include "support/program_run.h"
#include "support/python_check.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using vdptest::ProgramRun;

size_t Count(const std::string& text, const std::string& what) { return vdptest::CountOccurrences(text, what); }

class VdphostJobTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(vdptest::PreparePostcardJob(folder_.path(), 5)); }

    // Writes a job over the five records with `extra` members and the
    // options (1247) `options`, and runs it.
    ProgramRun RunJob(const std::string& extra, const std::string& arguments = "",
                      const std::string& options = R"("baseJobName": "Postcard", "jobFolder": "out")") {
        std::ofstream(folder_ / "job.json") << R"({"document": "postcard_merge.json", "data": "postcard_data.csv",
            "pictureFields": {"34": "Photo"}, "options": {)"
                                            << options << "}" << extra << "}";
        return Execute("job '" + folder_ / "job.json" + "' --verbose " + arguments);
    }

    ProgramRun Execute(const std::string& arguments) {
        const std::string command = std::string("'") + VDP_BUILD_DIR + "/bin/vdphost' " + arguments +
                                    " --roaming-folder '" + folder_ / "roaming" + "' 2>&1";
        return vdptest::RunProgram(command);
    }

    // Reads every job file the job wrote (".vps" anywhere in the folder)
    // with the independent stream reader, the example font given; the count.
    // Reads every written job file; `withFont` when the job lists the example font.
    int ReadJobFiles(bool withFont = false) {
        const std::string reader = std::string(VDP_SOURCE_DIR) + "/tests/support/vps_reader.py";
        int files = 0;
        for (const auto& entry : fs::recursive_directory_iterator(folder_.path())) {
            if (entry.path().extension() != ".vps") continue;
            ++files;
            const std::string command = "python3 '" + reader + "' '" + entry.path().string() + "'" +
                                        (withFont ? " --font '" + kFont + "'" : "") + " > /dev/null";
            EXPECT_EQ(std::system(command.c_str()), 0) << entry.path();
        }
        return files;
    }

    const std::string kFont = std::string(VDP_SOURCE_DIR) + "/examples/fonts/VesprenMarks.ps";
    // The example job's font, as a member of the job description.
    std::string FontMember() const { return R"(, "fonts": [{"name": "VesprenMarks", "file": ")" + kFont + "\"}]"; }

    vdptest::TempFolder folder_;
};

TEST_F(VdphostJobTest, ANormalJobEndsWithItsReportAndExitCode0) {
    const ProgramRun run = RunJob(FontMember(), "--save-document '" + folder_ / "after.json" + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // One job file for the whole job, a complete stream with the font.
    const int files = ReadJobFiles(true);
    EXPECT_EQ(files, 1);
    EXPECT_EQ(Count(run.output, "Job files written: " + std::to_string(files) + " (records 1 to 5)"), 1u)
        << run.output;
    EXPECT_EQ(run.output.find("Document was skipped."), std::string::npos);
    EXPECT_NE(run.output.find("progress: 100%"), std::string::npos) << "plain progress lines off a terminal";
    EXPECT_EQ(run.output.find("reference audit"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\r'), std::string::npos) << "the report's lines end with line feeds";
    // 573 is never waited for: its completion is noted, not acted on.
    EXPECT_NE(run.output.find("driver note: step completion 573 changes nothing"), std::string::npos) << run.output;
    // The roll-back after every batch leaves the document with its template page only.
    std::ifstream saved(folder_ / "after.json");
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_EQ(Count(text.str(), "\"pages\""), 1u);
}

TEST_F(VdphostJobTest, CompletionsFromInsideTheRequestRunTheSameJob) {
    const ProgramRun run = RunJob(R"(, "test": {"completeInsideCall": true})");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const int files = ReadJobFiles();
    EXPECT_EQ(files, 1);
    EXPECT_EQ(Count(run.output, "Job files written: " + std::to_string(files) + " (records 1 to 5)"), 1u)
        << run.output;
}

TEST_F(VdphostJobTest, TwoPageSetsPerJobOverFivePageSetsWriteThreeJobFiles) {
    const ProgramRun run = RunJob(R"(, "pageSetsPerBatch": 2)", "",
                                  R"("baseJobName": "Postcard", "pageSetsPerJob": 2, "jobFolder": "out")");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const int files = ReadJobFiles();
    EXPECT_EQ(files, 3);
    EXPECT_NE(run.output.find("Job files written: " + std::to_string(files) + " (records 1 to 5)"), std::string::npos)
        << run.output;
}

TEST_F(VdphostJobTest, AFailingRecordIsReportedAsSkipped) {
    const ProgramRun run = RunJob(R"(, "test": {"failRecord": 3})");
    // The job ran to its end, but a record's output is missing: an error of the job.
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_EQ(Count(run.output, "Record 3, in job Postcard, contained 0 overset text boxes, 0 missing variable "
                                "pictures, and 1 damaged variable pictures. Document was skipped."),
              1u)
        << run.output;
    EXPECT_NE(run.output.find("job events: 3\n"), std::string::npos) << run.output;
}

TEST_F(VdphostJobTest, ACancelFromTheMergePlugInEndsTheJobOnceWithExitCode3) {
    const ProgramRun run = RunJob(R"(, "pageSetsPerBatch": 1, "test": {"cancelAfterPageSets": 2})");
    EXPECT_EQ(run.exitCode, 3) << run.output;
    EXPECT_NE(run.output.find("job cancelled (the merge plug-in asked for it)"), std::string::npos) << run.output;
    EXPECT_EQ(Count(run.output, "The job was cancelled before it was complete."), 1u) << "one report";
    EXPECT_NE(run.output.find("job events: 1\n"), std::string::npos) << run.output;
    EXPECT_EQ(Count(run.output, " 534"), 1u) << run.output;
}

TEST_F(VdphostJobTest, BadArgumentsAndJobFilesExitWith2) {
    struct Case {
        std::string arguments;
        std::string message;
    };
    std::ofstream(folder_ / "bad.json") << "{ not json";
    const std::vector<Case> cases = {
        {"job", "job needs a job file"},
        {"job '" + folder_ / "none.json" + "'", "cannot read"},
        {"job '" + folder_ / "bad.json" + "'", "not JSON"},
        {"job '" + folder_ / "job.json" + "' --clock-start yesterday", "--clock-start takes whole seconds"},
        {"job '" + folder_ / "job.json" + "' --clock-start -5", "--clock-start takes whole seconds"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Execute(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.arguments << "\n" << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    }
}

// The optimiser at its default (571 mode 1) writes the template's static
// artwork to one run file beside the document; after the job the document is
// the template the job started from.
TEST_F(VdphostJobTest, TheOptimiserWritesOneRunFileAndTheTemplateComesBack) {
    const ProgramRun run = RunJob(R"(, "pageSetsPerBatch": 2)", "--save-document '" + folder_ / "after.json" + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int runFiles = 0;
    for (const auto& entry : fs::directory_iterator(folder_.path()))
        runFiles += entry.path().filename().string().rfind("vdp_", 0) == 0;
    EXPECT_EQ(runFiles, 1);
    const std::string runFile = folder_ / "vdp_Postcard-merge_0001.eps";
    EXPECT_EQ(std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=nullpage '" + runFile + "'").c_str()), 0);
    const std::string compare = "python3 -c \"import json,sys; sys.exit(0 if json.load(open(sys.argv[1])) == "
                                "json.load(open(sys.argv[2])) else 1)\" '" +
                                folder_ / "after.json" + "' '" + folder_ / "postcard_merge.json" + "'";
    EXPECT_EQ(std::system(compare.c_str()), 0) << "the saved document is the template";
}

// A merge the merge plug-in answers with an error is a failed job, said as
// such: nothing cancelled it.
TEST_F(VdphostJobTest, AFailedMergeFailsTheJobWithExitCode1AndSaysWhatFailed) {
    const ProgramRun run = RunJob(R"(, "test": {"failMerge": true})");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("vdphost: job failed: merging records 1 to 5: the merge answered with an error"),
              std::string::npos)
        << run.output;
    EXPECT_EQ(run.output.find("vdphost: job cancelled"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("job events: 1\n"), std::string::npos) << run.output;
}

// The logo the template places is missing: every page still prints (with the
// placeholder), and the summary ends with what the host could not use.
TEST_F(VdphostJobTest, TheSummaryEndsWithThePlaceholdersTheHostDrew) {
    fs::remove(folder_ / "logo.eps");
    const ProgramRun run = RunJob("", "--quiet");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const size_t section = run.output.find("host drawing warnings: ");
    ASSERT_NE(section, std::string::npos) << run.output;
    EXPECT_GT(section, run.output.find("Job files written: 1")) << "after the report";
    const std::string tail = run.output.substr(section);
    EXPECT_EQ(Count(tail, "\n"), 2u) << "one line per file, and nothing after: " << tail;
    EXPECT_NE(tail.find("\nwarning: " + folder_ / "logo.eps" + ": missing (placeholder drawn "), std::string::npos)
        << tail;
}

// The text of "%%CreationDate" in the job file the run wrote (empty without one).
std::string CreationDate(const std::string& folder) {
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.path().extension() != ".vps") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("%%CreationDate:", 0) == 0) return line;
    }
    return {};
}

// "December 13, 2026" for `seconds`, in local time.
std::string DayText(std::time_t seconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[64];
    std::strftime(text, sizeof text, "%B %e, %Y", &local);
    std::string day(text);
    if (const size_t pad = day.find("  "); pad != std::string::npos) day.erase(pad, 1);
    return day;
}

// The virtual clock starts at the real time now, so the job file is dated
// today; a run that must be repeatable names its start.
TEST_F(VdphostJobTest, TheJobFileIsDatedTodayOrAtTheClockStartGiven) {
    ::setenv("LC_ALL", "C", 1);  // the date as DayText writes it
    const std::time_t before = std::time(nullptr);
    ProgramRun run = RunJob("", "--quiet");
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::string today = CreationDate(folder_.path());
    EXPECT_TRUE(today.find(DayText(before)) != std::string::npos || today.find(DayText(after)) != std::string::npos)
        << today << " is not " << DayText(before);

    fs::remove_all(folder_ / "out");
    constexpr std::time_t kClockStart = 1'797'076'800;  // 2026-12-12 12:00:00 UTC
    run = RunJob("", "--quiet --clock-start " + std::to_string(kClockStart));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(CreationDate(folder_.path()).find(DayText(kClockStart)), std::string::npos)
        << CreationDate(folder_.path());
}
// The merged pages hold every item of the template as the template holds it:
// a group of a box, a text and a picture field; a frame turned by its
// matrix; a placed logo moved inside its frame; a text with an inline text
// frame. Each page of the job file, rendered, shows them all with the
// record's values, with the optimiser (which makes the static artwork one run
// file) and without it.
class VdphostMergeCopyTest : public VdphostJobTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VdphostMergeCopyTest, EveryItemReachesTheMergedPages) {
    const bool optimiser = GetParam();
    fs::copy_file(std::string(VDP_SOURCE_DIR) + "/tests/integration/data/merge_copies.json",
                  folder_ / "merge_copies.json");
    const vdptest::ProgramRun set = vdptest::RunProgram(std::string("'") + VDP_BUILD_DIR +
                                                        "/bin/vespren-settings' --roaming-folder '" +
                                                        folder_ / "roaming" + "' set enablePlenwise=" +
                                                        (optimiser ? "1" : "0") + " 2>&1");
    ASSERT_EQ(set.exitCode, 0) << set.output;
    std::ofstream(folder_ / "job.json") << R"({"document": "merge_copies.json", "data": "postcard_data.csv",
        "records": {"first": 1, "last": 2}, "pictureFields": {"45": "Photo"},
        "options": {"baseJobName": "Copies", "jobFolder": "out"}})";
    const ProgramRun run = Execute("job '" + folder_ / "job.json" + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // Points of the page: the group's box, its photo; the turned frame, and
    // where it would lie unturned; the logo, and the area of its frame the
    // moved logo leaves empty.
    const std::vector<std::tuple<const char*, int, int>> probes = {
        {"box", 100, 95},   {"photo", 63, 165},       {"turned", 320, 60},
        {"unturned", 45, 10}, {"logo", 290, 45}, {"beside the logo", 235, 45},
    };
    std::vector<std::string> arguments = {folder_ / "out/Copies_1-2.vps"};
    for (const auto& [name, x, y] : probes) {
        arguments.emplace_back("--probe");
        arguments.push_back(std::to_string(x) + "," + std::to_string(y));
    }
    int status = -1;
    const std::string said = vdptest::RunPythonCheck("vps_page_probe.py", arguments, &status);
    ASSERT_EQ(status, 0) << said << run.output;
    rapidjson::Document json;
    json.Parse(said.c_str());
    ASSERT_TRUE(json.IsObject()) << said;
    const auto& pages = json["pages"];
    ASSERT_EQ(pages.Size(), 2u) << said;

    struct Expected {
        const char* name;
        const char* city;
        std::vector<int> photo;
    };
    const Expected records[] = {{"Jane Doe", "Portsmouth", {200, 30, 30}}, {"Omar Doe", "York", {30, 160, 40}}};
    auto near = [](const rapidjson::Value& rgb, std::vector<int> want) {
        for (rapidjson::SizeType c = 0; c < 3; ++c)
            if (std::abs(rgb[c].GetInt() - want[c]) > 30) return false;
        return true;
    };
    for (rapidjson::SizeType p = 0; p < 2; ++p) {
        SCOPED_TRACE("page " + std::to_string(p + 1));
        const std::string text = pages[p]["text"].GetString();
        EXPECT_NE(text.find(std::string("Group ") + records[p].name), std::string::npos) << text;
        EXPECT_NE(text.find("Letter"), std::string::npos) << text;
        EXPECT_NE(text.find(std::string("Inline ") + records[p].city), std::string::npos) << text;
        EXPECT_EQ(text.find("\u00AB"), std::string::npos) << "no placeholder left: " << text;
        const auto& at = pages[p]["probes"];
        EXPECT_TRUE(near(at[0], {146, 198, 235})) << "box";
        EXPECT_TRUE(near(at[1], records[p].photo)) << "photo";
        EXPECT_TRUE(near(at[2], {255, 0, 0})) << "turned";
        EXPECT_TRUE(near(at[3], {255, 255, 255})) << "unturned";
        EXPECT_TRUE(near(at[4], {255, 140, 0})) << "logo";
        EXPECT_TRUE(near(at[5], {255, 255, 255})) << "beside the logo";
    }
}

INSTANTIATE_TEST_SUITE_P(Optimiser, VdphostMergeCopyTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OptimiserOn" : "OptimiserOff";
                         });

}  // namespace
