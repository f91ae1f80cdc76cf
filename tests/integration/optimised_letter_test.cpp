// The letter through vdphost with the optimiser's full pass (driver setting
// 3, message 571 mode 2): A-Master's logo and rule are exported from a
// staging page as the third run file; the default pass (mode 1) leaves the
// master alone. Ghostscript reads each run file's bounding box.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Where the driver's settings record keeps the optimiser mode (1-based).
constexpr std::streamoff kOptimiserModeOffset = 304'712 + 0xB38;

class OptimisedLetterTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::copy_file(std::string(VDP_SOURCE_DIR) + "/examples/letter.json", folder_ / "letter.json");
        std::ofstream(folder_ / "data.csv") << "Name\nA\nB\n";
        std::ofstream(folder_ / "job.json") << R"({"document": "letter.json", "data": "data.csv",
            "options": {"baseJobName": "Letter", "jobFolder": "out"}})";
        fs::create_directories(folder_ / "roaming");
    }

    int RunJob() {
        const std::string command = std::string("'") + VDP_BUILD_DIR + "/bin/vdphost' job '" + folder_ / "job.json" +
                                    "' --roaming-folder '" + folder_ / "roaming" + "' > '" + folder_ / "log.txt" +
                                    "' 2>&1";
        return std::system(command.c_str());
    }

    // The driver's settings file as the first run left it, with the mode set.
    void SetOptimiserMode(int32_t mode) {
        std::fstream prefs(folder_ / "roaming/Corvane/Config/KVN TG VPS Driver.prf",
                           std::ios::in | std::ios::out | std::ios::binary);
        ASSERT_TRUE(prefs);
        prefs.seekp(kOptimiserModeOffset);
        prefs.write(reinterpret_cast<const char*>(&mode), sizeof mode);
    }

    std::string BoundingBox(const std::string& name) {
        const std::string out = folder_ / (name + ".bbox");
        const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -sDEVICE=bbox '" + folder_ / name +
                                    "' 2> '" + out + "'";
        if (std::system(command.c_str()) != 0) return {};
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        return line;
    }

    vdptest::TempFolder folder_;
};

TEST_F(OptimisedLetterTest, TheFullPassExportsTheMasterFromAStagingPage) {
    ASSERT_EQ(RunJob(), 0);
    EXPECT_TRUE(fs::exists(folder_ / "vdp_Letter_0002.eps"));
    EXPECT_FALSE(fs::exists(folder_ / "vdp_Letter_0003.eps")) << "mode 1 leaves the master alone";
    // The letter text 50 and rule 54 (a member of group 53) in run 1; text 55 of the group is no run item.
    EXPECT_EQ(BoundingBox("vdp_Letter_0001.eps"), "%%BoundingBox: 71 539 541 645");

    SetOptimiserMode(3);
    for (const char* name : {"vdp_Letter_0001.eps", "vdp_Letter_0002.eps"}) fs::remove(folder_ / name);
    ASSERT_EQ(RunJob(), 0);
    // The master's logo (432, 36)-(576, 108) and rule (36, 756)-(576, 758), from the staging page.
    EXPECT_EQ(BoundingBox("vdp_Letter_0003.eps"), "%%BoundingBox: 35 33 577 756");
}

}  // namespace

namespace {

// A flyer that places the user's own "vdp_Flyer_0001.eps" beside it: the
// optimiser's first run file would take that name.
TEST(OptimisedFlyerTest, AFileTheDocumentPlacesSurvivesAndTheRunTakesTheNextNumber) {
    vdptest::TempFolder folder;
    const std::string userFile =
        "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 0 0 100 100\n0 0 100 100 rectfill\n%%EOF\n";
    std::ofstream(folder / "vdp_Flyer_0001.eps") << userFile;
    std::ofstream(folder / "flyer.json") << R"({"format": "vdphost document", "version": 1, "name": "Flyer.lyt",
        "pageSize": [612, 792], "swatches": ["None", "Paper", "Black"], "layers": [{"id": 10, "name": "L"}],
        "spreads": [{"id": 20, "pages": [{"id": 21}], "layers": [{"id": 30, "layer": "L", "items": [
            {"id": 40, "class": "frame", "bounds": [72, 72, 172, 172], "stroke": "None",
             "content": {"id": 41, "class": "placed", "bounds": [72, 72, 172, 172],
                         "link": {"id": 42, "file": "vdp_Flyer_0001.eps"}}},
            {"id": 43, "class": "frame", "bounds": [300, 300, 400, 400], "fill": "Black"}]}]}]})";
    std::ofstream(folder / "data.csv") << "Name\nA\nB\n";
    std::ofstream(folder / "job.json") << R"({"document": "flyer.json", "data": "data.csv",
        "options": {"baseJobName": "Flyer", "jobFolder": "out"}})";
    fs::create_directories(folder / "roaming");
    const std::string command = std::string("'") + VDP_BUILD_DIR + "/bin/vdphost' job '" + folder / "job.json" +
                                "' --roaming-folder '" + folder / "roaming" + "' > '" + folder / "log.txt" + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(folder / "vdp_Flyer_0001.eps");
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), userFile) << "the user's file is the user's";
    EXPECT_TRUE(fs::is_regular_file(folder / "vdp_Flyer_0002.eps")) << "the run file";
}

}  // namespace
