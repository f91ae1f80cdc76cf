// `vdphost export`: the host program draws a document the way the export
// commands do, and says clearly what went wrong.
#include <gtest/gtest.h>

#include "export_test_support.h"

namespace {

using namespace exporttest;

std::string Vdphost() { return Quote(std::string(VDP_BUILD_DIR) + "/bin/vdphost"); }

struct CliCase {
    const char* name;
    const char* args;  // after "vdphost export"; {dir} is the test's folder
    int exitCode;
    const char* output;
};

void PrintTo(const CliCase& c, std::ostream* out) { *out << c.name; }

class ExportCliTest : public ::testing::TestWithParam<CliCase> {};

TEST_P(ExportCliTest, ExitsWithACodeAndAMessage) {
    vdptest::TempFolder folder;
    WriteRedSquareEPS(folder / "logo.eps");
    WriteGreenJPEG(folder / "photos/customer.jpg");
    doctest::WriteFile(folder / "postcard.json", doctest::ReadFile(doctest::ExamplePath("postcard.json")));
    doctest::WriteFile(folder / "broken.json", "{\"format\": \"vdphost document\"");
    std::string args = GetParam().args;
    for (size_t at; (at = args.find("{dir}")) != std::string::npos;) args.replace(at, 5, folder.path());
    std::string output;
    EXPECT_EQ(RunCommand(Vdphost() + " export " + args, &output), GetParam().exitCode) << output;
    EXPECT_NE(output.find(GetParam().output), std::string::npos) << output;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportCliTest,
    ::testing::Values(
        CliCase{"EPSWithBleed", "{dir}/postcard.json {dir}/out.eps --bleed 9", 0, "wrote "},
        CliCase{"PDF", "{dir}/postcard.json {dir}/out.pdf --page 1", 0, "wrote"},
        CliCase{"NoOutput", "{dir}/postcard.json", 2, "needs a document and an output file"},
        CliCase{"WrongExtension", "{dir}/postcard.json {dir}/out.png", 2, "must end in .eps or .pdf"},
        CliCase{"BadPage", "{dir}/postcard.json {dir}/out.eps --page 0", 2, "--page takes"},
        CliCase{"BadBleed", "{dir}/postcard.json {dir}/out.eps --bleed x", 2, "--bleed takes"},
        CliCase{"UnknownOption", "{dir}/postcard.json {dir}/out.eps --colour red", 2, "unknown option --colour"},
        CliCase{"UnreadableDocument", "{dir}/broken.json {dir}/out.eps", 1, "cannot open"},
        CliCase{"PageBeyondTheDocument", "{dir}/postcard.json {dir}/out.eps --page 3", 1, "page 3 is not in"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExportCliFileTest, TheEPSItWritesRenders) {
    vdptest::TempFolder folder;
    WriteRedSquareEPS(folder / "logo.eps");
    WriteGreenJPEG(folder / "photos/customer.jpg");
    doctest::WriteFile(folder / "postcard.json", doctest::ReadFile(doctest::ExamplePath("postcard.json")));
    ASSERT_EQ(RunCommand(Vdphost() + " export " + Quote(folder / "postcard.json") + " " + Quote(folder / "pc.eps") +
                         " --bleed 9"),
              0);
    const Image image = Render(folder / "pc.eps", true);
    EXPECT_EQ(image.width, 450);
    EXPECT_TRUE(Near(image.At(81, 54), {255, 0, 0}));
}

}  // namespace
