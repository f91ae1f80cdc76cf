// The postcard job through the host program with the optimiser at its
// default (571 mode 1): the template's static artwork goes to one run file
// beside the document, and after the job the document is the template the
// job started from.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

class PlenwiseJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string examples = std::string(VDP_SOURCE_DIR) + "/examples";
        // Each test gets its own TempFolder, which SetUp fills with a copy of the example
        // template, five generated records, an empty roaming folder and the job description before
        // the test body runs.
        fs::copy_file(examples + "/postcard_merge.json", folder_ / "postcard_merge.json");
        // The record count 5 passed here is what the test later expects to see reported as
        // "records 1 to 5".
        const std::string generate = "python3 '" + examples + "/make_postcard_data.py' '" + folder_.path() + "' 5";
        // An ASSERT failing in SetUp stops the test before its body runs, so the body never works
        // on a half-prepared folder.
        ASSERT_EQ(std::system(generate.c_str()), 0);
        fs::create_directories(folder_ / "roaming");
        FILE* job = std::fopen((folder_ / "job.json").c_str(), "w");
        ASSERT_NE(job, nullptr);
        std::fputs(R"({"document": "postcard_merge.json", "data": "postcard_data.csv", "pageSetsPerBatch": 2,
                       "pictureFields": {"34": "Photo"}, "options": {"baseJobName": "Postcard", "jobFolder": "out"}})",
                   job);
        std::fclose(job);
    }

    // Runs a shell command with stderr merged into stdout, appends everything it prints to
    // `output` when one is given, and returns the exit status, or -1 when the pipe cannot be
    // opened or the process did not exit normally.
    int Run(const std::string& command, std::string* output = nullptr) {
        FILE* pipe = popen((command + " 2>&1").c_str(), "r");
        if (pipe == nullptr) return -1;
        char buffer[4096];
        size_t n;
        // The pipe is read to its end even when `output` is null, so the child is never left
        // blocked writing into a full pipe.
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            if (output != nullptr) output->append(buffer, n);
        const int status = pclose(pipe);
        // A process ended by a signal gives -1 here, so a crash can never be read as exit 0.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    vdptest::TempFolder folder_;
};

TEST_F(PlenwiseJobTest, OneRunFileBesideTheDocumentAndTheTemplateBackAfterTheJob) {
    std::string output;
    const int exitCode = Run(std::string("'") + VDP_BUILD_DIR + "/bin/vdphost' job '" + folder_ / "job.json" +
                                 "' --roaming-folder '" + folder_ / "roaming" + "' --save-document '" +
                                 folder_ / "after.json" + "'",
                             &output);
    ASSERT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("Job files written: 1 (records 1 to 5)"), std::string::npos) << output;
    int runFiles = 0;
    for (const auto& entry : fs::directory_iterator(folder_.path()))
        runFiles += entry.path().filename().string().rfind("vdp_", 0) == 0;
    EXPECT_EQ(runFiles, 1);
    EXPECT_TRUE(fs::is_regular_file(folder_ / "vdp_Postcard-merge_0001.eps"));
    // Ghostscript interprets the run file on the nullpage device, which discards the rendering, so
    // exit 0 only means the file ran without a PostScript error.
    EXPECT_EQ(Run("gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=nullpage '" + folder_ /
                  "vdp_Postcard-merge_0001.eps" + "'"),
              0);
    // The same document as the template, compared by a JSON reader.
    const std::string compare = "python3 -c \"import json,sys; sys.exit(0 if json.load(open(sys.argv[1])) == "
                                "json.load(open(sys.argv[2])) else 1)\" '" +
                                folder_ / "after.json" + "' '" + folder_ / "postcard_merge.json" + "'";
    // Comparing with a JSON reader ignores whitespace and key order; a difference makes the script
    // exit 1, and any other failure also gives a non-zero result.
    EXPECT_EQ(Run(compare), 0);
}

}  // namespace
