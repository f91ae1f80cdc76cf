// The job's set-up and start, step by step: the paper size taken from the
// document, "Subset" turned into "All" for merge modes 1 and 4, the settings
// snapshot, and where a failed initialisation and a document without pages
// lead.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/export_settings.h"
#include "common/pstring.h"
#include "driver_fixture.h"
#include "job/driver_job.h"
#include "settings/driver_settings.h"
#include "job/job_start.h"
#include "job/job_state_machine.h"
#include "support/temp_folder.h"

namespace vesprentest {
namespace {

using vespren::Job;
using vespren::Settings;

class JobStartTest : public DriverTest {
protected:
    void SetUp() override {
        DriverTest::SetUp();
        vespren::DefaultPrefs();
        const host::UIDRef document = Host().OpenDocument(std::string(VDP_SOURCE_DIR) + "/examples/postcard.json");
        ASSERT_FALSE(document.IsNil());
        Job().documentRef.database = document.GetDataBase();
        Job().documentRef.uid = document.GetUID().Get();
        Job().automated = 1;
    }
};

struct PaperCase {
    int32_t selection;
    int32_t bleedPoints;
    const char* width;
    const char* height;
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const PaperCase& c, std::ostream* os) { *os << "paper selection " << c.selection << ", bleed " << c.bleedPoints; }

class PaperSizeTest : public JobStartTest, public ::testing::WithParamInterface<PaperCase> {};

TEST_P(PaperSizeTest, TakesTheDocumentsPageSize) {
    vespren::VpsSettings& vps = Settings().vps;
    vps.paperSelection = GetParam().selection;
    vps.bleed = GetParam().bleedPoints * vespren::kFixedOne;
    vps.paperWidth = 100 * vespren::kFixedOne;
    vps.paperHeight = 50 * vespren::kFixedOne;
    Job().jobState = vespren::kSetUp;
    vespren::StartJobSetup();

    EXPECT_EQ(Job().jobState, vespren::kStartJob);
    EXPECT_EQ(PStrView(vps.paperWidthText), GetParam().width);
    EXPECT_EQ(PStrView(vps.paperHeightText), GetParam().height);
    // The job's base name comes from the document's file.
    EXPECT_EQ(PStrView(Job().jobName), "postcard");
}

INSTANTIATE_TEST_SUITE_P(Selections, PaperSizeTest,
                         ::testing::Values(PaperCase{1, 9, "432 pts", "288 pts"},
                                           PaperCase{2, 9, "441 pts", "297 pts"},
                                           PaperCase{18, 9, "100 pts", "50 pts"}),
                         [](const ::testing::TestParamInfo<PaperCase>& info) {
                             return "Selection" + std::to_string(info.param.selection);
                         });

TEST_F(JobStartTest, SubsetBecomesAllForMergeModesOneAndFour) {
    struct Case {
        int32_t mergeMode, expectedMode;
    };
    for (const Case& c : {Case{1, vespren::kPageSetsAll}, Case{4, vespren::kPageSetsAll},
                          Case{2, vespren::kPageSetsSubset}}) {
        Settings().pageSetMode = vespren::kPageSetsSubset;
        Job().mergeMode = c.mergeMode;
        vespren::StartJobSetup();
        EXPECT_EQ(Settings().pageSetMode, c.expectedMode) << c.mergeMode;
    }
}

TEST_F(JobStartTest, StartTakesTheSettingsSnapshot) {
    vespren::VpsSettings& vps = Settings().vps;
    vps.elementFormatIndex = 2;
    vps.elementOpiIndex = 3;
    vps.bleed = 9 * vespren::kFixedOne;
    vps.lineFeedType = 3;
    vps.enablePlenwise = 0;
    vps.printOptimization = 0;
    PStrFromCStr(Job().jobName, "Catalog");
    Job().currentRecord = 1;
    Job().endRecord = 4;
    Job().totalPageSets = 3;
    vespren::StartJob();

    ASSERT_EQ(Job().jobState, vespren::kStartOutput);
    const ExportOptions& options = JobExportOptions();
    EXPECT_TRUE(options.pdf);
    EXPECT_EQ(options.flagA, 1);
    EXPECT_EQ(options.flagB, 1);
    EXPECT_EQ(options.bleedTop, 9 * vespren::kFixedOne);
    EXPECT_EQ(options.bleedRight, 9 * vespren::kFixedOne);
    EXPECT_STREQ(Job().lineEnd, "\n");
    EXPECT_EQ(Job().optimiserMode, 0);
    EXPECT_EQ(Job().printOptimizationSwitch1, 0);
    EXPECT_EQ(Job().pageWidth, 432 * vespren::kFixedOne);
    EXPECT_EQ(Job().templatePageCount, 1);
    EXPECT_EQ(Job().recordsInJob, 3);
    EXPECT_EQ(Job().pageSetsPerJob, 3);
    EXPECT_EQ(Job().jobCount, 1);
    EXPECT_EQ(Job().jobNumber, 1);
    EXPECT_EQ(Job().setupPending, 1);
    EXPECT_STREQ(Job().documentName, "Postcard.lyt");
    // The separate element folder is the merge plug-in's work folder.
    ASSERT_NE(Job().elementFolder, nullptr);
    EXPECT_EQ(std::string(Job().elementFolder), Merge().WorkFolder());
}

// A failed initialisation goes to the failure state, which sends the report
// once, instead of cleaning up first and failing from idle afterwards.
TEST_F(JobStartTest, FailedInitialisationGoesToFailure) {
    vdptest::TempFolder folder;
    const std::string missing = folder / "missing/";
    std::strcpy(Job().jobFolderPath, missing.c_str());
    PStrFromCStr(Job().jobName, "Catalog");
    Job().endRecord = 4;
    vespren::StartJob();

    EXPECT_EQ(Job().jobState, vespren::kFailure);
    EXPECT_EQ(Job().cancelRequested, 1);
    EXPECT_EQ(Job().setupPending, 1);
}

// Subset jobs plan their ranges at the start, from the settings' count.
TEST_F(JobStartTest, SubsetPlansRangesAtStart) {
    Settings().pageSetMode = vespren::kPageSetsSubset;
    Settings().pageSetCount = 5;
    PStrFromCStr(Job().jobName, "Catalog");
    Job().currentRecord = 1;
    Job().endRecord = 13;
    Job().recordsPerPageSet = 2;
    Job().totalPageSets = 6;
    vespren::StartJob();

    ASSERT_EQ(Job().jobState, vespren::kStartOutput);
    EXPECT_EQ(Job().plannedRanges.Count(), 3);
    EXPECT_EQ(Job().currentRecord, 0);
    EXPECT_EQ(Job().endRecord, 0);
    EXPECT_EQ(Job().jobCount, 2);
}

}  // namespace
}  // namespace vesprentest
