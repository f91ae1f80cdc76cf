// The example postcard job through bin/vdphost with the zip container on and
// folder delivery, both set with bin/vespren-settings (there is no options
// panel): every container is whole for two independent zip readers, holds
// exactly the job file the merge plug-in's work folder held when delivery was
// reported, that job file is a complete stream with the example font, and
// the delivery report (1252) names the container and its copy.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/postcard_job.h"
#include "support/program_run.h"
#include "support/python_check.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using vdptest::ReadFileBytes;

std::string Quote(const std::string& text) { return "'" + text + "'"; }

// The lines of `text` that start with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

class VdphostZipDeliveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vdptest::PreparePostcardJob(folder_.path(), kRecords));
        fs::create_directories(folder_ / "delivered");
    }

    // bin/<name> [command] with the test's roaming folder, where both programs
    // find the driver's settings file by the same folder rule.
    vdptest::ProgramRun Program(const std::string& name, const std::string& command, const std::string& arguments) {
        return vdptest::RunProgram(Quote(std::string(VDP_BUILD_DIR) + "/bin/" + name) + " " + command +
                                   " --roaming-folder " + Quote(folder_ / "roaming") + " " + arguments + " 2>&1");
    }

    // The example job (postcard_job.json) over fewer records, with the
    // stand-in keeping the work folder's files as each delivery is reported.
    vdptest::ProgramRun RunExampleJob() {
        std::ofstream(folder_ / "job.json")
            << R"({"document": "postcard_merge.json", "data": "postcard_data.csv",
            "recordsPerPageSet": 1, "pageSetsPerBatch": 4, "pictureFields": {"34": "Photo"},
            "options": {"baseJobName": "Postcard", "pageSetsPerJob": 6, "jobFolder": "out"},
            "fonts": [{"name": "VesprenMarks", "file": ")"
            << kFont << R"("}], "test": {"keepWorkFolderFiles": "kept"}})";
        return Program("vdphost", "job " + Quote(folder_ / "job.json"), "--verbose");
    }

    static constexpr int kRecords = 12;
    const std::string kFont = std::string(VDP_SOURCE_DIR) + "/examples/fonts/VesprenMarks.ps";
    vdptest::TempFolder folder_;
};

TEST_F(VdphostZipDeliveryTest, EachContainerIsDeliveredWholeWithTheJobFileTheStandInKept) {
    const vdptest::ProgramRun settings =
        Program("vespren-settings", "", "set createZipContainer=1 destinationIndex=2 " +
                                            Quote("destinationFolder=" + folder_ / "delivered"));
    ASSERT_EQ(settings.exitCode, 0) << settings.output;

    const vdptest::ProgramRun run = RunExampleJob();
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("Job files written: 2 (records 1 to 12)"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("alert:"), std::string::npos) << run.output;

    const std::vector<std::string> names = {"Postcard_1-6", "Postcard_7-12"};
    std::vector<std::string> reports;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::string written = folder_ / ("out/" + name + ".zip");
        const std::string delivered = folder_ / ("delivered/" + name + ".zip");
        reports.push_back("1252: \"" + name + ".vps\" \"\" \"\" \"" + written + "\" \"" + delivered + "\" \"\"");
        // The copy is the container as written, and unzip finds nothing wrong with it.
        ASSERT_TRUE(fs::is_regular_file(delivered));
        EXPECT_EQ(ReadFileBytes(delivered), ReadFileBytes(written));
        EXPECT_EQ(vdptest::RunProgram("unzip -tq " + Quote(delivered) + " > /dev/null 2>&1").exitCode, 0);

        // Python's zipfile: one entry, named for the job file, equal to the kept job file.
        const std::string extracted = folder_ / ("extracted-" + name);
        fs::create_directories(extracted);
        int status = -1;
        const std::string said = vdptest::RunPythonCheck("zip_headers.py", {delivered, extracted}, &status);
        ASSERT_EQ(status, 0) << said;
        rapidjson::Document zip;
        zip.Parse(said.c_str());
        ASSERT_TRUE(zip.IsObject()) << said;
        EXPECT_TRUE(zip["testzip"].IsNull()) << said;
        ASSERT_EQ(zip["names"].Size(), 1u) << said;
        EXPECT_EQ(std::string(zip["names"][0].GetString()), name + ".vps");
        const std::string kept = folder_ / ("kept/" + name + ".vps");
        ASSERT_TRUE(fs::is_regular_file(kept)) << "the stand-in kept no job file";
        const std::string entry = extracted + "/0";
        EXPECT_EQ(ReadFileBytes(entry), ReadFileBytes(kept));

        // The entry is a complete stream downloading the example font.
        const std::string read = vdptest::RunPythonCheck("vps_reader.py", {entry, "--font", kFont}, &status);
        EXPECT_EQ(status, 0) << read;
    }
    // Only the containers stay in the job folder.
    int inJobFolder = 0;
    for (const auto& file : fs::directory_iterator(folder_ / "out")) {
        EXPECT_EQ(file.path().extension(), ".zip") << file.path();
        ++inJobFolder;
    }
    EXPECT_EQ(inJobFolder, 2);
    EXPECT_EQ(LinesStartingWith(run.output, "1252: "), reports) << run.output;
}

}  // namespace
