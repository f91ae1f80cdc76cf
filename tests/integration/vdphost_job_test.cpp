// The host program's job mode: bin/vdphost runs a small postcard job through
// the merge plug-in and the output driver; the exit code and the printed
// report tell how the job ended.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int exitCode = -1;
    std::string output;
};

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

class VdphostJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string examples = std::string(VDP_SOURCE_DIR) + "/examples";
        fs::copy_file(examples + "/postcard_merge.json", folder_ / "postcard_merge.json");
        const std::string generate = "python3 '" + examples + "/make_postcard_data.py' '" + folder_.path() + "' 5";
        ASSERT_EQ(std::system(generate.c_str()), 0);
        fs::create_directories(folder_ / "roaming");
    }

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
        ProgramRun run;
        FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return run;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
        const int status = pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    vdptest::TempFolder folder_;
};

TEST_F(VdphostJobTest, ANormalJobEndsWithItsReportAndExitCode0) {
    const ProgramRun run = RunJob("", "--save-document '" + folder_ / "after.json" + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Count(run.output, "Job files written: 1 (records 1 to 5)"), 1u) << run.output;
    EXPECT_EQ(run.output.find("Document was skipped."), std::string::npos);
    EXPECT_NE(run.output.find("progress: 100%"), std::string::npos) << "plain progress lines off a terminal";
    EXPECT_EQ(run.output.find("reference audit"), std::string::npos) << run.output;
    // The roll-back after every batch leaves the document with its template page only.
    std::ifstream saved(folder_ / "after.json");
    std::stringstream text;
    text << saved.rdbuf();
    EXPECT_EQ(Count(text.str(), "\"pages\""), 1u);
}

TEST_F(VdphostJobTest, CompletionsFromInsideTheRequestRunTheSameJob) {
    const ProgramRun run = RunJob(R"(, "test": {"completeInsideCall": true})");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Count(run.output, "Job files written: 1 (records 1 to 5)"), 1u) << run.output;
}

TEST_F(VdphostJobTest, TwoPageSetsPerJobOverFivePageSetsWriteThreeJobFiles) {
    const ProgramRun run = RunJob(R"(, "pageSetsPerBatch": 2)", "",
                                  R"("baseJobName": "Postcard", "pageSetsPerJob": 2, "jobFolder": "out")");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Job files written: 3 (records 1 to 5)"), std::string::npos) << run.output;
}

TEST_F(VdphostJobTest, AFailingRecordIsReportedAsSkipped) {
    const ProgramRun run = RunJob(R"(, "test": {"failRecord": 3})");
    EXPECT_EQ(run.exitCode, 0) << run.output;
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
