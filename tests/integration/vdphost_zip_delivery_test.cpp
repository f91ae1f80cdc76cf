// The example postcard job through bin/vdphost with the zip container on and
// folder delivery, both set with bin/vespren-settings (there is no options
// panel): every container is whole for two independent zip readers, holds
// exactly the job file the merge plug-in's work folder held when delivery was
// reported, that job file is a complete stream with the example font whose
// per-record elements draw, and the delivery report (1252) names the container
// and its copy.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <filesystem>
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

using vdptest::ShellQuoted;

// The lines of `text` that start with `prefix`.
std::vector<std::string> LinesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    return lines;
}

// Ghostscript's bounding-box device measures what the first local element
// (defined inline, placed once) marks on its page: a drawn record, not blank.
void ExpectLocalElementDraws(const rapidjson::Document& stream, const std::string& bytes, const std::string& eps) {
    for (const auto& definition : stream["definitions"].GetArray()) {
        if (!definition["local"].GetBool()) continue;
        vdptest::WriteFileBytes(eps, bytes.substr(definition["offset"].GetUint64(), definition["length"].GetUint64()));
        const vdptest::ProgramRun gs =
            vdptest::RunProgram("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=bbox " + ShellQuoted(eps) + " 2>&1");
        ASSERT_EQ(gs.exitCode, 0) << gs.output;
        int left = 0, bottom = 0, right = 0, top = 0;
        ASSERT_EQ(std::sscanf(gs.output.c_str(), "%%%%BoundingBox: %d %d %d %d", &left, &bottom, &right, &top), 4)
            << gs.output;
        EXPECT_LT(left, right) << gs.output;
        EXPECT_LT(bottom, top) << gs.output;
        return;
    }
    ADD_FAILURE() << "no local element";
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
        return vdptest::RunProgram(ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/" + name) + " " + command +
                                   " --roaming-folder " + ShellQuoted(folder_ / "roaming") + " " + arguments + " 2>&1");
    }

    // The example job (examples/postcard_job.json, its font beside it) over
    // fewer records and so fewer page sets per job, with the stand-in keeping
    // the work folder's files as each delivery is reported.
    vdptest::ProgramRun RunExampleJob() {
        rapidjson::Document job;
        job.Parse<rapidjson::kParseCommentsFlag>(ReadFileBytes(kExamples + "/postcard_job.json").c_str());
        EXPECT_TRUE(job.IsObject()) << "the example job is JSON";
        if (!job.IsObject()) return {};
        job["options"]["pageSetsPerJob"].SetInt(kPageSetsPerJob);
        rapidjson::Value test(rapidjson::kObjectType);
        test.AddMember("keepWorkFolderFiles", "kept", job.GetAllocator());
        job.AddMember("test", test, job.GetAllocator());
        rapidjson::StringBuffer text;
        rapidjson::Writer<rapidjson::StringBuffer> writer(text);
        job.Accept(writer);
        vdptest::WriteFileBytes(folder_ / "job.json", text.GetString());
        fs::copy_file(kExamples + "/fonts/VesprenMarks.ps", folder_ / "VesprenMarks.ps");
        return Program("vdphost", "job " + ShellQuoted(folder_ / "job.json"), "--verbose");
    }

    static constexpr int kRecords = 12;
    static constexpr int kPageSetsPerJob = 6;
    const std::string kExamples = std::string(VDP_SOURCE_DIR) + "/examples";
    const std::string kFont = kExamples + "/fonts/VesprenMarks.ps";
    vdptest::TempFolder folder_;
};

TEST_F(VdphostZipDeliveryTest, EachContainerIsDeliveredWholeWithTheJobFileTheStandInKept) {
    const vdptest::ProgramRun settings =
        Program("vespren-settings", "", "set createZipContainer=1 destinationIndex=2 " +
                                            ShellQuoted("destinationFolder=" + folder_ / "delivered"));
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
        EXPECT_EQ(vdptest::RunProgram("unzip -tq " + ShellQuoted(delivered) + " > /dev/null 2>&1").exitCode, 0);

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

        // The entry is a complete stream downloading the example font, and
        // its first record's own element draws something.
        const std::string read = vdptest::RunPythonCheck("vps_reader.py", {entry, "--font", kFont}, &status);
        ASSERT_EQ(status, 0) << read;
        rapidjson::Document stream;
        stream.Parse(read.c_str());
        ASSERT_TRUE(stream.IsObject()) << read;
        ExpectLocalElementDraws(stream, ReadFileBytes(entry), folder_ / ("element-" + name + ".eps"));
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
