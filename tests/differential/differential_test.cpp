// Ordinary documents through `vdphost job`, every page of their job files
// rendered and compared by pixel with the host's own export of the same
// merged page (differential_check.py tells how, and what it tolerates).
//
// The seeds draw documents and settings from the generator's default
// features (doc_generator.py): every kind of content that prints as the
// export does on this build. A kind that still prints wrongly is a feature
// of its own (doc_generator.py, KNOWN_FAULT_FEATURES), left out here;
// `./run fuzz differential` takes it in. Each kept case below is a job that
// printed wrongly, made as small as it still did.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/temp_folder.h"

namespace {

using vdptest::ShellQuoted;

const std::string kHere = std::string(VDP_SOURCE_DIR) + "/tests/differential";

struct Outcome {
    int status = -1;
    std::string report;
};

Outcome RunCheck(const std::vector<std::string>& arguments) {
    vdptest::TempFolder folder;
    std::string command = "python3 " + ShellQuoted(kHere + "/differential_check.py") + " " +
                          ShellQuoted(VDP_BUILD_DIR) + " " + ShellQuoted(folder / "job");
    for (const std::string& argument : arguments) command.append(" ").append(ShellQuoted(argument));
    const vdptest::ProgramRun run = vdptest::RunProgram(command + " 2>&1");
    return {run.exitCode, run.output};
}

struct SeedCase {
    const char* name;
    int seed;
};

void PrintTo(const SeedCase& c, std::ostream* os) { *os << c.name; }

class DifferentialSeedTest : public ::testing::TestWithParam<SeedCase> {};

TEST_P(DifferentialSeedTest, EveryPagePrintsWhatTheExportShows) {
    const Outcome outcome = RunCheck({"--seed", std::to_string(GetParam().seed)});
    EXPECT_EQ(outcome.status, 0) << "reproduce with: python3 tests/differential/differential_check.py "
                                    "build/asan /tmp/seed --seed "
                                 << GetParam().seed << "\n"
                                 << outcome.report;
}

// Seeds chosen so that, between them, every default feature and setting
// comes up: EPS and PDF elements, inline and external, the optimiser's
// three modes (with PDF elements too), reuse of moved pictures, the zip
// container, several job files, one or two masters, pages without a master
// and with overridden master items, pages of other sizes, facing spreads,
// bleeds, turns, mirrors, nested and mixed groups, names in and outside
// ASCII, and UTF-8 and Windows-1252 data.
INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialSeedTest,
                         ::testing::Values(SeedCase{"Seed1", 1}, SeedCase{"Seed2", 2}, SeedCase{"Seed3", 3},
                                           SeedCase{"Seed4", 4}, SeedCase{"Seed5", 5}, SeedCase{"Seed6", 6},
                                           SeedCase{"Seed7", 7}, SeedCase{"Seed8", 8}, SeedCase{"Seed28", 28},
                                           SeedCase{"Seed34", 34}, SeedCase{"Seed40", 40}),
                         [](const ::testing::TestParamInfo<SeedCase>& info) { return info.param.name; });

// A job that printed differently from the export, kept as small as it still
// did (tests/differential/cases/NAME). `fault` names what it shows while it
// is not mended: such a case must still print differently, so that mending
// it is noticed; then its fault is cleared and the case must print as the
// export does.
struct KeptCase {
    const char* name;
    const char* fault;  // empty: the case prints as the export does
};

void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

class DifferentialKeptCaseTest : public ::testing::TestWithParam<KeptCase> {};

TEST_P(DifferentialKeptCaseTest, PrintsAsTheExportOrStillShowsItsFault) {
    const KeptCase& c = GetParam();
    const Outcome outcome = RunCheck({"--case", kHere + "/cases/" + c.name});
    if (*c.fault == '\0') {
        EXPECT_EQ(outcome.status, 0) << outcome.report;
        return;
    }
    EXPECT_EQ(outcome.status, 1) << "the case no longer shows its fault (" << c.fault
                                 << "); if that is mended, clear the fault in this table\n"
                                 << outcome.report;
    // Its fault is what the pages show, not a job that stops.
    EXPECT_EQ(outcome.report.find("\"job exit"), std::string::npos) << outcome.report;
}

// Each case's comment says what it printed while its fault was there, or
// what it prints while it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, DifferentialKeptCaseTest,
    ::testing::Values(
        // The optimiser's run printed no artwork with PDF elements.
        KeptCase{"pdf_elements_with_optimiser", ""},
        // A name outside ASCII went raw into PostScript name tokens.
        KeptCase{"names_outside_ascii", ""},
        // Merged pages took the first master.
        KeptCase{"page_with_second_master", ""},
        // An overridden master item printed twice.
        KeptCase{"overridden_master_item", ""},
        // A page of its own size was placed by the document's size.
        KeptCase{"page_of_another_size", ""},
        // Picture reuse ignored the frame's border.
        KeptCase{"picture_reuse_with_border", ""},
        // A border past its item's bounds painted over a picture.
        KeptCase{"stroke_past_bounds_under_picture", ""},
        // Windows-1252 data printed "?" for its accented letters.
        KeptCase{"windows_1252_data", ""},
        // A group's static item between variable ones vanished.
        KeptCase{"static_between_variable_in_group", ""},
        // A group's static items printed behind its picture field.
        KeptCase{"static_in_front_of_picture_field_in_group", ""},
        // The PDF export let Ghostscript turn a page whose text runs mostly
        // upwards (/Rotate), so a PDF element of turned text printed turned
        // by a further quarter.
        KeptCase{"pdf_element_with_turned_text", ""},
        // The optimiser's run of a group's picture went behind the whole
        // group, under the group's text frame that lay behind the picture.
        KeptCase{"group_run_around_static_picture", ""},
        // Found by this test with pages of two sizes in a spread and the
        // optimiser on: the run frame of the wider page reached over the
        // fold by the bleed, so the element made for the narrower page was
        // reused on the wider page, cut to the narrower page's size.
        KeptCase{"run_frame_beside_page_of_other_size", ""},
        // Found by this test (seed 15 with optimiser mode 3): the master's
        // run still drew the master item a page overrides, under the
        // override.
        KeptCase{"overridden_master_item_with_staged_masters", ""},
        // Found by this test (seed 178334007): with Print Optimization on,
        // the second page on the same master page printed the master's item
        // over the page's own item in front of it (the master item was
        // compared where it stands on its master spread).
        KeptCase{"master_item_over_page_item_with_print_optimization", ""}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

// The check's reading of the names a stream writes as PostScript name
// tokens: a byte outside printable ASCII is escaped as "#" and two hex
// digits; a raw one, or a "#" that escapes nothing whole, is refused.
struct NameCase {
    const char* name;
    const char* line;  // one line of a stream
    bool readable;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class DifferentialNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(DifferentialNameTest, NameTokensAreReadAsAnInterpreterWould) {
    vdptest::TempFolder folder;
    const std::string stream = folder / "job.vps";
    std::ofstream(stream, std::ios::binary) << "%!PS\r\n" << GetParam().line << "\r\n";
    const vdptest::ProgramRun run = vdptest::RunProgram(
        "python3 -c 'import sys; sys.path.insert(0, sys.argv[1]); import differential_check as c; "
        "print(c.unreadable_names(sys.argv[2]))' " +
        ShellQuoted(kHere) + " " + ShellQuoted(stream) + " 2>&1");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output == "[]\n", GetParam().readable) << run.output;
}

INSTANTIATE_TEST_SUITE_P(
    Names, DifferentialNameTest,
    ::testing::Values(NameCase{"Ascii", "/Mailer setvpsjobname", true},
                      NameCase{"EscapedBytes", "/#C3#96l-Preise6553f100_O2 placeelement", true},
                      NameCase{"RawBytes", "/\xC3\x96l-Preise setvpsjobname", false},
                      NameCase{"RawControlByte", "/Job\x85 placeelement", false},
                      NameCase{"EscapeOfOneDigit", "/Job#4 setvpsjobname", false},
                      NameCase{"EscapeOfNoHexDigits", "/Job#zz placeelement", false}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

}  // namespace
