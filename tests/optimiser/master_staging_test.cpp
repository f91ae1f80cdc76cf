// Master artwork is optimised through a staging spread and comes back to the
// master as one replacement frame; the session's settings come back too.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/page_item_helpers.h"
#include "common/path_block.h"
#include "common/rect_list.h"
#include "host/command_data.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/output_prefs.h"
#include "host/session.h"
#include "host/spread.h"
#include "plenwise_fixture.h"
#include "record/replaced_bounds.h"
#include "run/export_run.h"

namespace {

using host::InterfacePtr;
using host::UID;

// A-Master (80) holds logo 83 and rule 84 on layer "L"; the page (21) shows
// it and holds text frame 55, which the job fills.
constexpr const char* kLetter = R"({"format": "vdphost document", "version": 1, "name": "Letter.lyt",
    "pageSize": [612, 792], "swatches": ["None", "Black"], "layers": [{"id": 10, "name": "L"}],
    "masterSpreads": [{"id": 80, "name": "A-Master", "pages": [{"id": 81}],
        "layers": [{"id": 82, "layer": "L", "items": [
            {"id": 83, "class": "frame", "bounds": [432, 36, 576, 108], "fill": "Black"},
            {"id": 84, "class": "frame", "bounds": [36, 756, 576, 758], "fill": "Black"}]}]}],
    "spreads": [{"id": 20, "pages": [{"id": 21, "master": "A-Master", "masterPage": 0}],
        "layers": [{"id": 30, "layer": "L", "items": [
            {"id": 55, "class": "frame", "bounds": [72, 144, 300, 216]}]}]}]})";

class MasterStagingTest : public plenwisetest::PlenwiseTest {
protected:
    void SetUp() override {
        PlenwiseTest::SetUp();
        plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
        OpenDocument(kLetter, "Letter.lyt");
        Merge().SetItemVariable(UID{55}, true);
    }

    int32_t Optimise(int32_t mode) {
        MessageRecords m(571);
        m.params.longs[0] = mode;
        m.params.pointers[0] = &document_;
        Send(m.block);
        return m.reply.result;
    }

    std::vector<uint32_t> MasterItems() {
        InterfacePtr<host::ISpread> master(Ref(80), host::IID_ISPREAD);
        host::UIDList items(document_.GetDataBase());
        master->GetItemsOnPage(0, &items, false, false, true);
        std::vector<uint32_t> out;
        for (UID uid : items) out.push_back(uid.Get());
        return out;
    }

    int32_t SpreadCount() {
        InterfacePtr<host::ISpreadList> spreads(document_, host::IID_ISPREADLIST);
        return spreads->GetSpreadCount();
    }

    InterfacePtr<host::IPMUnknown> Workspace() {
        return InterfacePtr<host::IPMUnknown>(host::GetExecutionContextSession()->QueryWorkspace());
    }
};

TEST_F(MasterStagingTest, TheMastersArtworkComesBackAsOneRecordedFrame) {
    EXPECT_EQ(Optimise(3), 0);
    const auto& exports = plenwisetest::RecordedExports();
    ASSERT_EQ(exports.size(), 1u) << "the page holds only the variable text";
    EXPECT_EQ(exports[0].file, folder_ / "vdp_Letter_0001.eps");
    EXPECT_EQ(exports[0].pages, std::vector<int32_t>{1}) << "the staging page follows the document's page";
    EXPECT_EQ(SpreadCount(), 1) << "no staging spread remains";
    EXPECT_FALSE(Exists(83));
    EXPECT_FALSE(Exists(84));
    const std::vector<uint32_t> items = MasterItems();
    ASSERT_EQ(items.size(), 1u);
    char* path = nullptr;
    RectList rects;
    InitRectList(rects);
    EXPECT_EQ(plenwise::ReadReplacedBounds(Ref(items[0]), &path, &rects), 1);
    EXPECT_EQ(std::string(path != nullptr ? path : ""), folder_ / "vdp_Letter_0001.eps");
    ASSERT_EQ(rects.count, 2u);
    EXPECT_EQ(rects.elements[0], host::PMRect(432, 36, 576, 108));
    FreePath(&path);
    FreeRectList(rects);
    EXPECT_TRUE(Exists(55));
}

TEST_F(MasterStagingTest, ModeOneLeavesTheMasterAlone) {
    EXPECT_EQ(Optimise(1), 0);
    EXPECT_TRUE(plenwisetest::RecordedExports().empty());
    EXPECT_EQ(MasterItems(), (std::vector<uint32_t>{83, 84}));
    EXPECT_EQ(SpreadCount(), 1);
}

TEST_F(MasterStagingTest, AFailedRunOnTheStagingPageKeepsTheMastersArtwork) {
    plenwise::SetRunExporter(nullptr);  // the host's export, which cannot write over a folder
    std::filesystem::create_directory(folder_ / "vdp_Letter_0001.eps");
    EXPECT_EQ(Optimise(3), 0);
    const std::vector<uint32_t> items = MasterItems();
    ASSERT_EQ(items.size(), 2u) << "the artwork, carried back unchanged";
    EXPECT_EQ(GetItemBoundsInSpread(Ref(items[0])), host::PMRect(432, 36, 576, 108));
    EXPECT_EQ(GetItemBoundsInSpread(Ref(items[1])), host::PMRect(36, 756, 576, 758));
    EXPECT_EQ(SpreadCount(), 1);
}

TEST_F(MasterStagingTest, TheSessionsSettingsAreBackAfterThePass) {
    InterfacePtr<host::IIntData> psMemory(Workspace().get(), host::IID_IPSMEMORYPREFS);
    InterfacePtr<host::IInt16Data> confirm(Workspace().get(), host::IID_IDELETECONFIRMPREFS);
    ASSERT_TRUE(psMemory);
    ASSERT_TRUE(confirm);
    const int32_t memoryBefore = psMemory->Get();
    const int16_t confirmBefore = confirm->Get();
    plenwise::SetRunExporter(nullptr);
    EXPECT_EQ(Optimise(3), 0);
    EXPECT_EQ(psMemory->Get(), memoryBefore);
    EXPECT_EQ(confirm->Get(), confirmBefore);
    EXPECT_EQ(Optimise(4), 0);
    EXPECT_EQ(confirm->Get(), confirmBefore);
}

// A host command the staging needs is missing: whichever step fails, the
// master keeps its own artwork, no staging spread stays behind and the
// page's own items stay on its spread.
struct MissingCommandCase {
    const char* name;
    host::ClassID withheld;
    int32_t result;       // of the optimise request
    bool exportsNothing;  // the failure comes before any run
};

void PrintTo(const MissingCommandCase& c, std::ostream* out) { *out << c.name; }

class MissingCommandTest : public MasterStagingTest, public ::testing::WithParamInterface<MissingCommandCase> {
protected:
    std::vector<host::ClassID> WithheldClasses() const override { return {GetParam().withheld}; }
};

TEST_P(MissingCommandTest, TheMasterKeepsItsArtworkAndNoStagingSpreadStays) {
    EXPECT_EQ(Optimise(3), GetParam().result);
    EXPECT_EQ(MasterItems(), (std::vector<uint32_t>{83, 84}));
    EXPECT_EQ(SpreadCount(), 1);
    EXPECT_TRUE(Exists(55));
    if (GetParam().exportsNothing) {
        EXPECT_TRUE(plenwisetest::RecordedExports().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MissingCommandTest,
    ::testing::Values(
        // Nothing is staged on the document's own last spread.
        MissingCommandCase{"NewSpread", host::kNewSpreadCmdBoss, 0, true},
        // A staging spread without its master is deleted.
        MissingCommandCase{"ApplyMaster", host::kApplyMasterCmdBoss, 0, false},
        // A staging spread that got no artwork takes none from the master.
        MissingCommandCase{"OverrideMasterItems", host::kOverrideMasterItemsCmdBoss, 0, false},
        // A failed move ends the pass before the runs.
        MissingCommandCase{"MoveToLayer", host::kMoveToLayerCmdBoss, 1, true},
        // The optimised copy cannot go back, so the master's own items stay.
        MissingCommandCase{"CarryBack", host::kMoveSpreadItemsToMasterCmdBoss, 0, false}),
    [](const ::testing::TestParamInfo<MissingCommandCase>& info) { return std::string(info.param.name); });

class WithoutEPSPrefsCommandTest : public MasterStagingTest {
protected:
    std::vector<host::ClassID> WithheldClasses() const override { return {host::kSetEPSExportPrefsCmdBoss}; }
};

TEST_F(WithoutEPSPrefsCommandTest, TheOtherSettingsStillComeBack) {
    InterfacePtr<host::IIntData> psMemory(Workspace().get(), host::IID_IPSMEMORYPREFS);
    ASSERT_TRUE(psMemory);
    const int32_t memoryBefore = psMemory->Get();
    plenwise::SetRunExporter(nullptr);  // the host's export, which raises the memory setting
    EXPECT_EQ(Optimise(3), 0);
    EXPECT_EQ(psMemory->Get(), memoryBefore);
}

}  // namespace

namespace {

class WithoutDeleteSpreadTest : public MasterStagingTest {
protected:
    std::vector<host::ClassID> WithheldClasses() const override { return {host::kDeleteSpreadCmdBoss}; }
};

TEST_F(WithoutDeleteSpreadTest, AStagingSpreadThatStaysFailsThePass) {
    EXPECT_EQ(Optimise(3), 1) << "the staging spread would print as a page of the document";
    EXPECT_EQ(SpreadCount(), 2);
}

// A master page of its own size and place in a letter-sized document: the
// staging page is as large as it, and the record's bounds are where the host
// carries the frame back to.
struct MasterSizeCase {
    const char* name;
    const char* masterPage;  // bounds
    const char* item;        // bounds of the master's one item
    host::PMRect frame;      // the replacement frame on the master
    host::PMRect recorded;   // the item's bounds in the record
};

void PrintTo(const MasterSizeCase& c, std::ostream* os) { *os << c.name; }

class MasterSizeTest : public plenwisetest::PlenwiseTest, public ::testing::WithParamInterface<MasterSizeCase> {};

TEST_P(MasterSizeTest, TheMastersArtworkIsRunWholeAndRecordedWhereItsFrameStands) {
    plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
    OpenDocument(std::string(R"({"format": "vdphost document", "version": 1, "name": "Poster.lyt",
        "pageSize": [612, 792], "swatches": ["None", "Black"], "layers": [{"id": 10, "name": "L"}],
        "masterSpreads": [{"id": 80, "name": "A-Master", "pages": [{"id": 81, "bounds": )") +
                     GetParam().masterPage + R"(}],
            "layers": [{"id": 82, "layer": "L", "items": [
                {"id": 83, "class": "frame", "bounds": )" + GetParam().item + R"(, "fill": "Black"}]}]}],
        "spreads": [{"id": 20, "pages": [{"id": 21, "master": "A-Master", "masterPage": 0}],
            "layers": [{"id": 30, "layer": "L", "items": []}]}]})",
                 "Poster.lyt");
    MessageRecords m(571);
    m.params.longs[0] = 3;
    m.params.pointers[0] = &document_;
    Send(m.block);
    ASSERT_EQ(m.reply.result, 0);
    ASSERT_EQ(plenwisetest::RecordedExports().size(), 1u);
    EXPECT_EQ(plenwisetest::RecordedExports()[0].items.size(), 1u) << "the master's item, run from its staging page";
    InterfacePtr<host::ISpread> master(Ref(80), host::IID_ISPREAD);
    host::UIDList items(document_.GetDataBase());
    master->GetItemsOnPage(0, &items, false, true, true);
    ASSERT_EQ(items.Length(), 1) << "the replacement frame alone";
    EXPECT_EQ(GetItemBoundsInSpread(items.GetRef(0)), GetParam().frame);
    char* path = nullptr;
    RectList rects;
    InitRectList(rects);
    ASSERT_EQ(plenwise::ReadReplacedBounds(items.GetRef(0), &path, &rects), 1);
    ASSERT_EQ(rects.count, 1u);
    EXPECT_EQ(rects.elements[0], GetParam().recorded);
    FreePath(&path);
    FreeRectList(rects);
}

INSTANTIATE_TEST_SUITE_P(
    Masters, MasterSizeTest,
    ::testing::Values(
        // An A3 master: its background would be cut at the letter page.
        MasterSizeCase{"LargerThanTheDocumentsPages", "[0, 0, 842, 1191]", "[0, 0, 842, 1191]",
                       host::PMRect(0, 0, 842, 1191), host::PMRect(0, 0, 842, 1191)},
        // A master page away from the spread's origin: the host moves the
        // frame by the difference of the two pages' corners.
        MasterSizeCase{"AwayFromTheSpreadsOrigin", "[100, 50, 712, 842]", "[150, 100, 250, 200]",
                       host::PMRect(100, 50, 712, 842), host::PMRect(150, 100, 250, 200)}),
    [](const ::testing::TestParamInfo<MasterSizeCase>& info) { return std::string(info.param.name); });

}  // namespace
