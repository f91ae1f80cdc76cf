// A job whose template places a logo made by a "print to file" driver, which
// ends by erasing the page: every merged page keeps its background, and the
// job says nothing is wrong because nothing is.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <rapidjson/document.h>

#include "support/postcard_job.h"
#include "support/program_run.h"
#include "support/python_check.h"
#include "support/temp_folder.h"

namespace {

TEST(PlacedLogoJobTest, ALogoEndingInErasepageLeavesEveryPageItsBackground) {
    vdptest::TempFolder folder;
    ASSERT_TRUE(vdptest::PreparePostcardJob(folder.path(), 3));
    std::ofstream(folder / "logo.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 108 54\n%%EndComments\n"
                                          "1 0.55 0 setrgbcolor 0 0 108 54 rectfill\nshowpage\nerasepage\n%%EOF\n";
    std::ofstream(folder / "job.json") << R"({"document": "postcard_merge.json", "data": "postcard_data.csv",
        "pictureFields": {"34": "Photo"}, "options": {"baseJobName": "Postcard", "jobFolder": "out"}})";
    const vdptest::ProgramRun run = vdptest::RunProgram(std::string("'") + VDP_BUILD_DIR + "/bin/vdphost' job '" +
                                                        folder / "job.json" + "' --roaming-folder '" +
                                                        folder / "roaming" + "' 2>&1");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("warning:"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("No errors"), std::string::npos) << run.output;

    // A point of the background clear of the logo, the photo and the text.
    int status = -1;
    const std::string said =
        vdptest::RunPythonCheck("vps_page_probe.py", {folder / "out/Postcard_1-3.vps", "--probe", "305,45"}, &status);
    ASSERT_EQ(status, 0) << said << run.output;
    rapidjson::Document json;
    json.Parse(said.c_str());
    ASSERT_TRUE(json.IsObject()) << said;
    const auto& pages = json["pages"];
    ASSERT_EQ(pages.Size(), 3u) << said;
    for (rapidjson::SizeType p = 0; p < pages.Size(); ++p) {
        const auto& rgb = pages[p]["probes"][0];
        EXPECT_GT(rgb[2].GetInt(), rgb[0].GetInt() + 40) << "page " << p + 1 << ": the sky, not paper: " << said;
    }
}

}  // namespace
