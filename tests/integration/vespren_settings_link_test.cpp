// bin/vespren-settings on a settings file that is a link: sites keep the file
// elsewhere (a configuration checkout) and link it where the driver looks.
// A change must reach the linked file and leave the link in place.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "support/program_run.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

using vdptest::ShellQuoted;

TEST(VesprenSettingsLinkTest, SetWritesThroughALinkedSettingsFile) {
    vdptest::TempFolder folder;
    const fs::path app = fs::path(folder.path()) / "app";
    const fs::path roaming = fs::path(folder.path()) / "roaming";
    const fs::path config = roaming / "Corvane/Config";
    const fs::path kept = fs::path(folder.path()) / "kept";
    fs::create_directories(app);
    fs::create_directories(config);
    fs::create_directories(kept);
    const std::string program = ShellQuoted(std::string(VDP_BUILD_DIR) + "/bin/vespren-settings") + " --app-folder " +
                                ShellQuoted(app) + " --roaming-folder " + ShellQuoted(roaming) + " ";

    // A settings file the program itself wrote, moved away and linked back.
    ASSERT_EQ(vdptest::RunProgram(program + "set createZipContainer=1").exitCode, 0);
    const fs::path link = config / "KVN TG VPS Driver.prf";
    const fs::path target = kept / "vespren.prf";
    fs::rename(link, target);
    fs::create_symlink(target, link);

    ASSERT_EQ(vdptest::RunProgram(program + "set createZipContainer=0").exitCode, 0);
    EXPECT_TRUE(fs::is_symlink(link));
    const vdptest::ProgramRun shown = vdptest::RunProgram(program + "show createZipContainer");
    EXPECT_NE(shown.output.find("\"createZipContainer\": 0"), std::string::npos) << shown.output;
    EXPECT_EQ(std::distance(fs::directory_iterator(kept), fs::directory_iterator()), 1) << "no temporary file stays";
    EXPECT_EQ(std::distance(fs::directory_iterator(config), fs::directory_iterator()), 1);
}

}  // namespace
