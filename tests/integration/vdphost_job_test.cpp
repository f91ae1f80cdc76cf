// The host program's job mode: bin/vdphost runs a small postcard job through
// the merge plug-in and the output driver; the exit code and the printed
// report tell how the job ended.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/postcard_job.h"
#include "support/program_run.h"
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

}  // namespace
