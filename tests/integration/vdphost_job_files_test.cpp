// The job files of a job through bin/vdphost as a user meets them: per-record
// names that share a first word or repeat, templates with pages nothing is
// placed on, PDF elements with the optimiser on, and a disk that fills while
// a job file is written. Each job file is read back by the independent VPS
// reader, containers by Python's zipfile, PDF elements by pdfinfo.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/postcard_job.h"
#include "support/program_run.h"
#include "support/python_check.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using vdptest::ProgramRun;
using vdptest::ReadFileBytes;
using vdptest::ShellQuoted;
using vdptest::WriteFileBytes;

class VdphostJobFilesTest : public ::testing::Test {
protected:
    // The postcard job's document, pictures and roaming folder; the records
    // are the test's own.
    void PrepareRecords(const std::vector<std::string>& names) {
        ASSERT_TRUE(vdptest::PreparePostcardJob(folder_.path(), static_cast<int>(names.size())));
        std::string csv = "Name,Street,City,Postcode,Photo\n";
        for (size_t i = 0; i < names.size(); ++i)
            csv += names[i] + ",1 Harbour Lane,York,YO1 2BB,photos/customer0" + std::to_string(i % 4) + ".jpg\n";
        WriteFileBytes(folder_ / "postcard_data.csv", csv);
    }

    // bin/<name> with the test's roaming folder; `prefix` runs before it in
    // the same shell (limits for the child alone).
    ProgramRun Program(const std::string& name, const std::string& command, const std::string& arguments,
                       const std::string& prefix = "") {
        return vdptest::RunProgram(prefix + "exec " + ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/" + name) +
                                   " " + command + " --roaming-folder " + ShellQuoted(folder_ / "roaming") + " " +
                                   arguments + " 2>&1");
    }

    void Settings(const std::string& assignments) {
        const ProgramRun set = Program("vespren-settings", "", "set " + assignments);
        ASSERT_EQ(set.exitCode, 0) << set.output;
    }

    // The job over the records with `members` added to its description.
    ProgramRun RunJob(const std::string& members, const std::string& options, const std::string& prefix = "") {
        std::ofstream(folder_ / "job.json") << R"({"document": "postcard_merge.json", "data": "postcard_data.csv",
            "pictureFields": {"34": "Photo"}, "options": {"baseJobName": "Postcard", "jobFolder": "out")"
                                            << options << "}" << members << "}";
        return Program("vdphost", "job " + ShellQuoted(folder_ / "job.json"), "--verbose", prefix);
    }

    // The reader's summary of a job file.
    rapidjson::Document ReadJobFile(const std::string& path, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments = {path};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        int status = -1;
        const std::string said = vdptest::RunPythonCheck("vps_reader.py", arguments, &status);
        rapidjson::Document summary;
        EXPECT_EQ(status, 0) << path << ": " << said;
        if (status == 0) summary.Parse(said.c_str());
        return summary;
    }

    std::set<std::string> FileNames(const std::string& folder) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
        return names;
    }

    vdptest::TempFolder folder_;
};

// One job file per record, named by the record's "Name", zipped and copied
// into a destination folder: "Dr. Jane Doe" and "Dr. John Roe" keep their
// whole names, the second "Dup" gets a number, and each container holds its
// own record's job file.
TEST_F(VdphostJobFilesTest, PerRecordNamesGiveOneContainerEach) {
    PrepareRecords({"Dr. Jane Doe", "Dr. John Roe", "Dup", "Dup"});
    fs::create_directories(folder_ / "delivered");
    Settings("createZipContainer=1 destinationIndex=2 " + ShellQuoted("destinationFolder=" + folder_ / "delivered"));

    const ProgramRun run = RunJob(R"(, "pageNameField": "Name")", R"(, "pageSetsPerJob": 1)");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const std::vector<std::string> names = {"Dr. Jane Doe", "Dr. John Roe", "Dup", "Dup (2)"};
    EXPECT_NE(run.output.find("Job files written: 4 (records 1 to 4)"), std::string::npos) << run.output;
    std::string listed;
    for (const std::string& name : names) listed += "\t" + name + "\n";
    EXPECT_NE(run.output.find(listed), std::string::npos) << "the report lists the names as written\n" << run.output;

    std::set<std::string> containers;
    for (const std::string& name : names) containers.insert(name + ".zip");
    EXPECT_EQ(FileNames(folder_ / "out"), containers);
    EXPECT_EQ(FileNames(folder_ / "delivered"), containers);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const std::string extracted = folder_ / ("extracted" + std::to_string(i));
        fs::create_directories(extracted);
        int status = -1;
        const std::string said =
            vdptest::RunPythonCheck("zip_headers.py", {folder_ / ("out/" + names[i] + ".zip"), extracted}, &status);
        ASSERT_EQ(status, 0) << said;
        rapidjson::Document zip;
        zip.Parse(said.c_str());
        ASSERT_TRUE(zip.IsObject()) << said;
        ASSERT_EQ(zip["names"].Size(), 1u) << said;
        EXPECT_EQ(std::string(zip["names"][0].GetString()), names[i]);
        const rapidjson::Document stream = ReadJobFile(extracted + "/0");
        ASSERT_TRUE(stream.IsObject());
        ASSERT_EQ(stream["booklets"].Size(), 1u);
        const auto& records = stream["booklets"][0]["records"];
        EXPECT_EQ(records[0].GetInt(), static_cast<int>(i) + 1);
        EXPECT_EQ(records[1].GetInt(), static_cast<int>(i) + 1);
    }
}

// A per-record name of 90 three-byte characters (270 bytes) cannot be a file
// name: it is cut on a character so that it fits, and the record's job file
// is written.
TEST_F(VdphostJobFilesTest, ALongPerRecordNameIsCutToFit) {
    std::string name;
    for (int i = 0; i < 90; ++i) name += "\xE6\x97\xA5";
    PrepareRecords({name});
    const ProgramRun run = RunJob(R"(, "pageNameField": "Name")", "");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(FileNames(folder_ / "out"), std::set<std::string>{name.substr(0, 255)});
    ReadJobFile(folder_ / ("out/" + name.substr(0, 255)), {"--external-dir", folder_ / "out"});
}

// A three-page template: text; only an item on a hidden layer; nothing.
// Every page is a page of the stream, drawn or blank.
TEST_F(VdphostJobFilesTest, PagesWithNothingOnThemStayPages) {
    PrepareRecords({"Anna", "Ben"});
    const auto spread = [](int id, const std::string& layers) {
        return R"({"id": )" + std::to_string(id) + R"(, "pages": [{"id": )" + std::to_string(id + 1) +
               R"(, "bounds": [0, 0, 432, 288]}], "layers": [)" + layers + "]}";
    };
    const std::string document = R"({"format": "vdphost document", "version": 1, "name": "Three pages.lyt",
        "pageSize": [432, 288], "swatches": ["None", "Paper", "Black", "Registration"],
        "layers": [{"id": 10, "name": "Text"}, {"id": 11, "name": "Hidden", "visible": false}],
        "masterSpreads": [], "spreads": [)" +
        spread(20, R"({"id": 22, "layer": "Text", "items": [{"id": 23, "class": "text",
            "bounds": [36, 36, 396, 252], "column": 24, "story": {"id": 25, "text": "Dear «Name»"}}]})") + ", " +
        spread(30, R"({"id": 32, "layer": "Hidden", "items": [{"id": 33, "class": "frame",
            "bounds": [36, 36, 396, 252], "fill": "Black"}]})") + ", " + spread(40, "") + "]}";
    WriteFileBytes(folder_ / "postcard_merge.json", document);

    const ProgramRun run = RunJob("", "");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder_ / "out")) {
        if (entry.path().extension() != ".vps") continue;
        ++files;
        const rapidjson::Document stream = ReadJobFile(entry.path().string(), {"--external-dir", folder_ / "out"});
        ASSERT_TRUE(stream.IsObject());
        ASSERT_EQ(stream["booklets"].Size(), 2u);
        // The pages follow one another (the merged pages come after the template's).
        int number = stream["booklets"][0]["pages"][0]["number"].GetInt();
        for (const auto& booklet : stream["booklets"].GetArray()) {
            ASSERT_EQ(booklet["pages"].Size(), 3u);
            for (rapidjson::SizeType i = 0; i < 3; ++i) {
                const auto& page = booklet["pages"][i];
                EXPECT_EQ(page["number"].GetInt(), number++);
                EXPECT_EQ(page["placements"].Size() != 0, i == 0) << "page " << page["number"].GetInt();
            }
        }
    }
    EXPECT_EQ(files, 1);
}

// PDF elements with the optimiser on (its default): every ".pdf" of the job
// is a PDF of one page, the run's element included.
TEST_F(VdphostJobFilesTest, PdfElementsOfAnOptimisedJobArePdfs) {
    PrepareRecords({"Anna", "Ben", "Cleo"});
    Settings("elementFormatIndex=2 elementTypeIndex=1 printOptimization=1 createZipContainer=0");

    const ProgramRun run = RunJob("", "");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    int pdfs = 0;
    for (const auto& entry : fs::directory_iterator(folder_ / "out")) {
        if (entry.path().extension() != ".pdf") continue;
        ++pdfs;
        const ProgramRun info = vdptest::RunProgram("pdfinfo " + ShellQuoted(entry.path().string()) + " 2>&1");
        EXPECT_EQ(info.exitCode, 0) << entry.path() << "\n" << info.output;
        EXPECT_NE(info.output.find("\nPages:           1\n"), std::string::npos) << entry.path() << "\n" << info.output;
    }
    EXPECT_GT(pdfs, 3) << "the run's element and one photo per record";
    int streams = 0;
    for (const auto& entry : fs::directory_iterator(folder_ / "out")) {
        if (entry.path().extension() != ".vps") continue;
        ++streams;
        ReadJobFile(entry.path().string(), {"--external-dir", folder_ / "out"});
    }
    EXPECT_EQ(streams, 1);
}

// A disk that fills while the job file is written (a file-size limit on the
// host's process, above every element file and below the job file): the job
// file is gone, and the report says so as an error, so the job does not end
// with "No errors" and exit code 0.
TEST_F(VdphostJobFilesTest, AJobFileLostToAFullDiskIsAnError) {
    PrepareRecords({"Anna", "Ben", "Cleo", "Dora"});
    // Inline elements: the job file holds every element, so it is the largest file the job writes.
    Settings("elementTypeIndex=2 createZipContainer=0");
    const ProgramRun whole = RunJob(R"(, "test": {"keepWorkFolderFiles": "kept"})", "");
    ASSERT_EQ(whole.exitCode, 0) << whole.output;
    uintmax_t jobFileBytes = 0;
    for (const auto& entry : fs::directory_iterator(folder_ / "out")) jobFileBytes += entry.file_size();
    uintmax_t largestElement = 0;
    for (const auto& entry : fs::directory_iterator(folder_ / "kept"))
        largestElement = std::max(largestElement, entry.file_size());
    // The limit counts blocks of 512 bytes; it must lie between the two.
    const uintmax_t blocks = (largestElement + jobFileBytes) / 2 / 512;
    ASSERT_GT(blocks * 512, largestElement);
    ASSERT_LT(blocks * 512, jobFileBytes);
    fs::remove_all(folder_ / "out");

    // The limit's signal is ignored, so a write past it fails as on a full disk.
    const ProgramRun full = RunJob("", "", "trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; ");
    EXPECT_EQ(full.exitCode, 1) << full.output;
    EXPECT_NE(full.output.find("\tThe job file could not be completed and has been deleted.\n"), std::string::npos)
        << full.output;
    EXPECT_EQ(full.output.find("No errors"), std::string::npos) << full.output;
    EXPECT_NE(full.output.find("No job files were written"), std::string::npos) << full.output;
    EXPECT_TRUE(FileNames(folder_ / "out").empty());
}

}  // namespace
