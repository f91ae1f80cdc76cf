// Ordinary documents through `vdphost job`, every page of their job files
// rendered and compared by pixel with the host's own export of the same
// merged page (differential_check.py tells how, and what it tolerates).
//
// The seeds draw documents and settings from the generator's default
// features (doc_generator.py): every kind of content that prints as the
// export does on this build. The kinds that still print wrongly are
// features of their own, left out here by name; `./run fuzz differential`
// takes them in. Each kept case below is a job that once printed wrongly,
// made as small as it still did.
#include <gtest/gtest.h>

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
// three modes, reuse of moved pictures, the zip container, several job
// files, masters, facing spreads, bleeds, turns, mirrors and nested groups.
INSTANTIATE_TEST_SUITE_P(Seeds, DifferentialSeedTest,
                         ::testing::Values(SeedCase{"Seed1", 1}, SeedCase{"Seed2", 2}, SeedCase{"Seed3", 3},
                                           SeedCase{"Seed4", 4}, SeedCase{"Seed5", 5}, SeedCase{"Seed6", 6},
                                           SeedCase{"Seed7", 7}, SeedCase{"Seed8", 8}),
                         [](const ::testing::TestParamInfo<SeedCase>& info) { return info.param.name; });

}  // namespace
