// Whole jobs that show the page pass's sound behaviour where a naive one
// would lose a cancel, repeat booklets, restore another job's settings or
// keep another job's PostScript frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "common/export_settings.h"
#include "host/cmd_utils.h"
#include "host/document.h"
#include "host/export_commands.h"
#include "host/export_prefs.h"
#include "host/host_ids.h"
#include "host/session.h"
#include "job/job_tables.h"
#include "job_run_fixture.h"
#include "raster_support.h"

namespace vesprentest {
namespace {

TEST_F(JobRunTest, ACancelFromInsideAPictureQueryOutlivesTheExportThatFollows) {
    // The page's own items, not the optimiser's run in their place.
    vespren::Settings().vps.enablePlenwise = 0;
    // The third 587 is the logo's source lookup on the first page, right
    // before its export: the cancel arrives after the pass's last check.
    int32_t mostPictures = 0;
    Merge().SetRequestObserver(
        [&](int32_t) { mostPictures = std::max(mostPictures, vespren::Pictures().Count()); });
    StartMergeJob(WriteJob(3, R"(, "test": {"cancelInsideOpcode": 587, "cancelInsideCount": 3})"));
    RunUntilIdle();
    Merge().SetRequestObserver(nullptr);
    EXPECT_TRUE(Merge().CancelSent());
    EXPECT_EQ(CountOf(543), 1) << "no further page";
    EXPECT_EQ(mostPictures, 0) << "the logo's element is not entered for reuse";
    EXPECT_EQ(Merge().JobFilesWritten(), 0);
}

TEST_F(JobRunTest, BookletsAndPageNumbersKeepRisingOverBatches) {
    std::vector<vespren::PageEntry> pages;
    Merge().SetRequestObserver([&](int32_t opcode) {
        // 538 names each job file before it is written; the pages are still there.
        if (opcode == 538)
            for (const vespren::PageEntry& p : vespren::Pages().entries) pages.push_back(p);
    });
    StartMergeJob(WriteJob(3, R"(, "pageSetsPerBatch": 1)"));
    RunUntilIdle();
    Merge().SetRequestObserver(nullptr);
    ASSERT_EQ(pages.size(), 3u);
    for (size_t i = 1; i < pages.size(); ++i) {
        EXPECT_GT(pages[i].bookletIndex, pages[i - 1].bookletIndex) << i;
        EXPECT_GT(pages[i].pageNumber, pages[i - 1].pageNumber) << i;
    }
}

TEST_F(JobRunTest, AJobEndedBeforeItSavedTheExportPreferencesLeavesThemAlone) {
    const int32_t page[1] = {6};
    ApplyPageExportPrefs(page, false, false, 1, 2, 3, 4, 0, 0, 1, 1, nullptr);
    host::InterfacePtr<host::IPMUnknown> workspace(host::GetExecutionContextSession()->QueryWorkspace());
    host::InterfacePtr<host::IEPSExportPrefs> eps(workspace.get(), host::IID_IEPSEXPORTPREFS);
    ASSERT_TRUE(eps);
    ASSERT_EQ(eps->GetPageRange().GetUTF8String(), "+7");

    StartMergeJob(WriteJob(3, R"(, "test": {"holdAccept": true})"));
    Host().RunIdle(100);
    Merge().QueryJobStatus(true);
    RunUntilIdle();
    EXPECT_EQ(CountOf(533), 0) << "the job never started its output";
    EXPECT_EQ(eps->GetPageRange().GetUTF8String(), "+7");
    EXPECT_EQ(eps->GetBleedTop(), 1);
    EXPECT_EQ(eps->GetBleedOutside(), 4);
}

TEST_F(JobRunTest, EachJobAsksForItsOwnPostScriptFrames) {
    // The PostScript frame stays on the page: the optimiser would take it into its run.
    vespren::Settings().vps.enablePlenwise = 0;
    StartMergeJob(WriteJob(1, R"(, "postScriptFrames": {"99": 2})"));
    RunUntilIdle();
    StartMergeJob(WriteJob(1, R"(, "postScriptFrames": {"99": 2})"));
    RunUntilIdle();
    EXPECT_EQ(Merge().JobFilesWritten(), 2);
    EXPECT_EQ(CountOf(588), 2);
}

// An EPS export of the postcard through the host's command.
std::string ExportPostcard(const std::string& folder) {
    const std::string out = folder + "/postcard.eps";
    host::Host* running = host::Host::Current();
    const host::UIDRef document = running->OpenDocument(std::string(VDP_SOURCE_DIR) + "/examples/postcard.json");
    host::InterfacePtr<host::IDocument> doc(document, host::IID_IDOCUMENT);
    host::InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kEPSExportCmdBoss));
    host::InterfacePtr<host::IEPSExportCmdData> data(command.get(), host::IID_IEPSEXPORTCMDDATA);
    if (!doc || !data) return {};
    data->Set(host::IDFile(out), doc.get(), 1, nullptr);
    if (host::CmdUtils::ExecuteCommand(command.get()) != host::kSuccess) return {};
    return ReadWholeFile(out);
}

TEST_F(JobRunTest, WithNoJobRunningAnExportIsTheHostsOwn) {
    const std::string withDriver = ExportPostcard(folder_.path());
    ASSERT_FALSE(withDriver.empty());
    merge_.reset();
    host_.reset();
    vdptest::TempFolder other;
    {
        vdptest::TestHost plain(vdptest::TestHostOptions{.plugIns = {vdptest::kMemoryPlugIn}});
        EXPECT_EQ(ExportPostcard(other.path()), withDriver);
    }
    host_ = std::make_unique<vdptest::TestHost>(vdptest::TestHostOptions{.plugIns = {vdptest::kMemoryPlugIn}});
}

}  // namespace
}  // namespace vesprentest
