// The imposition script call through vdphost: an application folder whose
// Plug-Ins holds the built plug-ins and the script "KVN Foldwright.jsxbin" (a
// Python stand-in that records its request, adjusts the working copy of the
// template and replies), and a job naming a PDF imposition template.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/file_bytes.h"
#include "support/postcard_job.h"
#include "support/program_run.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using vdptest::ReadFileBytes;

// Start of the script: it reads the JSON on stdin, writes its "ImpositionData" string unchanged as
// request.json beside itself, then appends " ADJUSTED" to the file named by
// PDFImpositionTemplatePath; each test appends its own tail, which runs after the request is
// already recorded.
constexpr const char* kScriptHead = R"(#!/usr/bin/env python3
import json, os, sys
request = json.load(sys.stdin)["ImpositionData"]
here = os.path.dirname(os.path.abspath(__file__))
open(os.path.join(here, "request.json"), "w").write(request)
with open(json.loads(request)["PDFImpositionTemplatePath"], "ab") as f:
    f.write(b" ADJUSTED")
)";

class VdphostImpositionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(vdptest::PreparePostcardJob(folder_.path(), 3));
        fs::create_directories(ScriptFolder());
        // Links each entry of the build's Plug-Ins into app/Plug-Ins, which already exists because
        // create_directories on the line above made it as a parent of the script folder.
        for (const auto& entry : fs::directory_iterator(std::string(VDP_BUILD_DIR) + "/Plug-Ins"))
            fs::create_symlink(entry.path(), folder_ / ("app/Plug-Ins/" + entry.path().filename().string()));
        // The template holds the bare text "TEMPLATE", so the tests can tell the original from an
        // adjusted copy ("TEMPLATE ADJUSTED").
        std::ofstream(folder_ / "template.pdf") << "TEMPLATE";
    }

    std::string ScriptFolder() const { return folder_ / "app/Plug-Ins/Corvane/Options/VDP"; }
    std::string TempFiles() const { return folder_ / "roaming/Corvane/Imposition/TempFiles"; }
    // Reads the request.json written by the script's preamble; it is empty or absent if the script
    // never ran.
    std::string Request() const { return ReadFileBytes(ScriptFolder() + "/request.json"); }

    // The script: records and adjusts, then runs `tail` (Python).
    void WriteScript(const std::string& tail) {
        // The file keeps the ".jsxbin" name the program launches, but it holds Python started
        // through its shebang line.
        const std::string path = ScriptFolder() + "/KVN Foldwright.jsxbin";
        std::ofstream(path) << kScriptHead << tail << "\n";
        // owner_all replaces the permissions with read, write and execute for the owner, which is
        // what lets the script be launched directly.
        fs::permissions(path, fs::perms::owner_all);
    }

    // The settings tool works on the same app and roaming folders as RunJob, so a value set here
    // applies to the next job.
    vdptest::ProgramRun Settings(const std::string& assignments) {
        return vdptest::RunProgram(std::string("'") + VDP_BUILD_DIR + "/bin/vespren-settings' --app-folder '" +
                                   folder_ / "app" + "' --roaming-folder '" + folder_ / "roaming" + "' set " +
                                   assignments + " 2>&1");
    }

    // The job over three records; `pageSetsPerJob` goes with the options (1247).
    vdptest::ProgramRun RunJob(const std::string& templatePath, int pageSetsPerJob = 0) {
        // job.json is rewritten on every run; a pageSetsPerJob of 0 reaches the script as "All",
        // while 25 reaches it as "25".
        std::ofstream(folder_ / "job.json")
            << R"({"document": "postcard_merge.json", "data": "postcard_data.csv", "pictureFields": {"34": "Photo"},
            "options": {"baseJobName": "Postcard", "jobFolder": "out", "pageSetsPerJob": )"
            << pageSetsPerJob << R"(}, "impositionTemplate": ")" << templatePath << "\"}";
        return vdptest::RunProgram(std::string("'") + VDP_BUILD_DIR + "/bin/vdphost' job '" + folder_ / "job.json" +
                                   "' --verbose --app-folder '" + folder_ / "app" + "' --roaming-folder '" +
                                   folder_ / "roaming" + "' 2>&1");
    }

    // directory_iterator gives no set order, so the tests compare only lists of one name; it also
    // throws if TempFiles does not exist.
    std::vector<std::string> TempFilesNames() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(TempFiles())) names.push_back(entry.path().filename().string());
        return names;
    }

    vdptest::TempFolder folder_;
};

TEST_F(VdphostImpositionTest, TheScriptGetsTheRequestAndAdjustsTheCopy) {
    WriteScript("sys.stdout.write('({\"Result\":0})')");
    const vdptest::ProgramRun run = RunJob(folder_ / "template.pdf");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The request carries the working copy in TempFiles as the path to adjust, the original path
    // beside it, and the page sets as text.
    EXPECT_EQ(Request(), "{\"JSONID\":\"KVNTGIMPOSE\",\"Version\":100,\"BaseJobName\":\"Postcard\","
                         "\"PDFImpositionTemplatePath\":\"" + TempFiles() + "/template.pdf\","
                         "\"PDFImpositionTemplatePathOriginal\":\"" + folder_ / "template.pdf" + "\","
                         "\"PageSetsPerJob\":\"All\",\"Command\":\"kPDFAdjustSettings\",\"Result\":0}");
    // Only the copy is adjusted; the original keeps its bytes.
    EXPECT_EQ(TempFilesNames(), std::vector<std::string>{"template.pdf"});
    EXPECT_EQ(ReadFileBytes(TempFiles() + "/template.pdf"), "TEMPLATE ADJUSTED");
    EXPECT_EQ(ReadFileBytes(folder_ / "template.pdf"), "TEMPLATE");
    EXPECT_EQ(run.output.find("alert:"), std::string::npos) << run.output;
}

// One script reply and the alert line it must cause.
struct ReplyCase {
    std::string name;
    std::string scriptTail;  // Python run after the request is recorded
    std::string alert;       // empty: none
};

// Makes gtest print a failing case by its name rather than as raw bytes.
void PrintTo(const ReplyCase& c, std::ostream* out) { *out << c.name; }

// Inherits the fixture's SetUp, so each reply case starts from the same prepared folders.
class VdphostImpositionReplyTest : public VdphostImpositionTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(VdphostImpositionReplyTest, AlertsAndTheJobGoesOn) {
    WriteScript(GetParam().scriptTail);
    const vdptest::ProgramRun run = RunJob(folder_ / "template.pdf");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Matching with a trailing newline requires the alert text to be the whole rest of its line.
    if (GetParam().alert.empty())
        EXPECT_EQ(run.output.find("alert:"), std::string::npos) << run.output;
    else
        EXPECT_NE(run.output.find("alert: " + GetParam().alert + "\n"), std::string::npos) << run.output;
    // Whatever the reply, the job still writes its one job file.
    EXPECT_NE(run.output.find("Job files written: 1"), std::string::npos) << run.output;
}

const std::string kLaunchFailed = "Unable to launch KVN Foldwright!";
const std::string kNoData = "No data returned by KVN Foldwright!";
const std::string kUnparsable = "Error parsing JSON returned by KVN Foldwright";

// The lambda names each instance after its case, so the names must stay unique identifiers;
// "BareJsonLosesItsBraces" shows that JSON not wrapped in parentheses is rejected, while a Result
// given as text or as a fraction stops nothing.
INSTANTIATE_TEST_SUITE_P(
    Replies, VdphostImpositionReplyTest,
    ::testing::Values(ReplyCase{"ExitStatus3", "sys.exit(3)", kLaunchFailed},
                      // The text of a failed run is freed too (the leak check of the sanitised build).
                      ReplyCase{"ExitStatus3WithText", "sys.stdout.write('({\"Result\":-1})'); sys.exit(3)",
                                kLaunchFailed},
                      // The launcher keeps 16 MiB of output; more ends the script as failed.
                      ReplyCase{"FloodsItsOutput", "sys.stdout.write('x' * (17 << 20))", kLaunchFailed},
                      ReplyCase{"PrintsNothing", "pass", kNoData},
                      ReplyCase{"NotJson", "sys.stdout.write('(hello)')", kUnparsable},
                      ReplyCase{"BareJsonLosesItsBraces", "sys.stdout.write('{\"Result\":0}')", kUnparsable},
                      ReplyCase{"ResultAsTextIsNoStop", "sys.stdout.write('({\"Result\":\"-1\"})')", ""},
                      ReplyCase{"ResultAsFractionIsNoStop", "sys.stdout.write('({\"Result\":-1.5})')", ""},
                      ReplyCase{"OneByte", "sys.stdout.write('x')", kUnparsable},
                      ReplyCase{"DeepNesting", "sys.stdout.write('(' + '[' * 200000 + ')')", kUnparsable}),
    [](const ::testing::TestParamInfo<ReplyCase>& info) { return info.param.name; });

// A Result of -1 makes the job exit with 1, and no request 504, 533 or 534 reaches the merge
// plug-in, while 1214 is sent twice.
TEST_F(VdphostImpositionTest, ResultMinusOneFailsTheJobBeforeAnyMerge) {
    WriteScript("sys.stdout.write('({\"Result\":-1})')");
    const vdptest::ProgramRun run = RunJob(folder_ / "template.pdf");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("driver message: KVN Foldwright stopped the job."), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\tKVN Foldwright stopped the job."), std::string::npos) << "an error line";
    EXPECT_NE(run.output.find("job events: 1\n"), std::string::npos) << run.output;
    // Only the text from the listing's heading onward is searched, so numbers printed earlier in
    // the output do not match.
    const std::string requests = run.output.substr(run.output.find("requests to the merge plug-in:"));
    for (const char* opcode : {" 504", " 533", " 534"}) EXPECT_EQ(requests.find(opcode), std::string::npos) << opcode;
    EXPECT_EQ(vdptest::CountOccurrences(requests, " 1214"), 2u) << "the message and the report";
}

// WriteScript is not called, so there is no script to launch; the template is still copied into
// TempFiles.
TEST_F(VdphostImpositionTest, AMissingScriptCannotBeLaunched) {
    const vdptest::ProgramRun run = RunJob(folder_ / "template.pdf");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("alert: " + kLaunchFailed), std::string::npos) << run.output;
    EXPECT_EQ(TempFilesNames(), std::vector<std::string>{"template.pdf"});
}

// The script would stop the job with -1, but exit 0, a missing request.json and the unadjusted
// copy show that it is never run.
TEST_F(VdphostImpositionTest, WithTheSwitchOffTheTemplateIsOnlyCopied) {
    WriteScript("sys.stdout.write('({\"Result\":-1})')");
    ASSERT_EQ(Settings("impositionSwitch=0").exitCode, 0);
    const vdptest::ProgramRun run = RunJob(folder_ / "template.pdf");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(ScriptFolder() + "/request.json"));
    EXPECT_EQ(ReadFileBytes(TempFiles() + "/template.pdf"), "TEMPLATE");
}

// An empty template path means the TempFiles folder is never even created.
TEST_F(VdphostImpositionTest, WithoutATemplateNothingIsCopiedOrCalled) {
    WriteScript("sys.stdout.write('({\"Result\":-1})')");
    const vdptest::ProgramRun run = RunJob("");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_FALSE(fs::exists(ScriptFolder() + "/request.json"));
    EXPECT_FALSE(fs::exists(TempFiles()));
}

TEST_F(VdphostImpositionTest, SpecifiedPageSetsTravelAsText) {
    WriteScript("sys.stdout.write('({\"Result\":0})')");
    const vdptest::ProgramRun run = RunJob(folder_ / "template.pdf", 25);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(Request().find(",\"PageSetsPerJob\":\"25\","), std::string::npos) << Request();
}

// The template stays where it is kept; what earlier jobs left there goes,
// files and folders alike.
TEST_F(VdphostImpositionTest, ATemplateKeptInTempFilesSurvivesItsEmptying) {
    WriteScript("sys.stdout.write('({\"Result\":0})')");
    // Leftovers of earlier jobs: a file, and a folder with a file inside it.
    fs::create_directories(TempFiles() + "/earlier");
    std::ofstream(TempFiles() + "/kept.pdf") << "KEPT";
    std::ofstream(TempFiles() + "/earlier.pdf") << "EARLIER";
    std::ofstream(TempFiles() + "/earlier/left.pdf") << "LEFT";
    // A bare name names a file of the "Imposition" folder.
    const vdptest::ProgramRun run = RunJob("TempFiles/kept.pdf");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The kept template is itself the working copy, adjusted where it lies.
    EXPECT_EQ(ReadFileBytes(TempFiles() + "/kept.pdf"), "KEPT ADJUSTED") << "its own working copy";
    EXPECT_NE(Request().find("\"PDFImpositionTemplatePath\":\"" + TempFiles() + "/kept.pdf\""), std::string::npos)
        << Request();
    // Everything else in TempFiles is gone, the subfolder included.
    EXPECT_EQ(TempFilesNames(), std::vector<std::string>{"kept.pdf"});
}

}  // namespace
