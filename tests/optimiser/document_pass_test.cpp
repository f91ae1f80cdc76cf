// The optimise request over a whole document: runs replaced by frames on
// "_Tallowgrain_", failures that keep every item, marked groups, the modes,
// master artwork staged and returned.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/page_item_helpers.h"
#include "common/path_block.h"
#include "common/pstring.h"
#include "common/rect_list.h"
#include "document/document_pass.h"
#include "host/document.h"
#include "host/arranger.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/layer.h"
#include "host/session.h"
#include "host/spread.h"
#include "kvn/memory_service.h"
#include "plenwise_fixture.h"
#include "record/replaced_bounds.h"
#include "run/export_run.h"
#include "run/replacement_frames.h"
#include "run/run_state.h"

namespace {

using host::InterfacePtr;
using host::UID;
using host::UIDRef;

struct BaseNameCase {
    const char* name;
    const char* documentName;
    const char* base;
};

// Prints only the case's name, so gtest's failure output shows the case name rather than a byte
// dump of the struct.
void PrintTo(const BaseNameCase& c, std::ostream* os) { *os << c.name; }

class BaseNameTest : public ::testing::TestWithParam<BaseNameCase> {};

// Each document name goes in as a length-prefixed string, and the base comes back the same way.
// The expected values show the rules: cut after 18 bytes, drop everything from the last dot, and
// turn '_', space, an inner dot or any non-ASCII byte into '-'.
TEST_P(BaseNameTest, KeepsEighteenPlainBytesBeforeTheLastDot) {
    uint8_t name[kPStringFieldSize];
    uint8_t base[kPStringFieldSize];
    PStrFromCStr(name, GetParam().documentName);
    plenwise::BaseNameOf(name, base);
    EXPECT_EQ(PStrView(base), GetParam().base);
}

// For example, "Jahresbericht_2024" is 13 + 1 + 4 = 18 bytes, so the cut falls right before
// "_final". ".lyt" has nothing before its only dot and gives an empty base. In "Offer.final.lyt"
// only the last dot ends the base, and the dot before it becomes a dash.
INSTANTIATE_TEST_SUITE_P(
    Names, BaseNameTest,
    ::testing::Values(BaseNameCase{"LongNameCutToEighteen", "Jahresbericht_2024_final_version.lyt", "Jahresbericht-2024"},
                      BaseNameCase{"OnlyAnExtension", ".lyt", ""},
                      BaseNameCase{"TwoDots", "Offer.final.lyt", "Offer-final"},
                      BaseNameCase{"SpaceBecomesDash", "Summer Sale.lyt", "Summer-Sale"},
                      BaseNameCase{"NoExtension", "Postcard", "Postcard"},
                      BaseNameCase{"EachUtf8ByteADash", "M\xC3\xBCnchen.lyt", "M--nchen"}),
    [](const auto& info) { return std::string(info.param.name); });

// Fixture for the optimise request on a whole document. It builds the request records, reads items
// back per layer, reads a frame's replacement record, and compares stacking order.
class DocumentPassTest : public plenwisetest::PlenwiseTest {
protected:
    // 571 as the driver sends it; R[0], with the abort byte in `abort`.
    int32_t Optimise(int32_t mode, uint8_t* abort = nullptr, uint8_t place = 0) {
        // Request 571 carries the mode in longs[0], the document in pointers[0], the abort byte's
        // address in pointers[1] and the `place` flag in bytes[1].
        MessageRecords m(571);
        m.params.bytes[1] = place;
        m.params.longs[0] = mode;
        m.params.pointers[0] = &document_;
        // 0xEE is a sentinel, so a test that passes its own byte can tell whether the pass wrote 0
        // or 1 into it at all.
        uint8_t ownAbort = 0xEE;
        m.params.pointers[1] = abort != nullptr ? abort : &ownAbort;
        // The send itself must succeed; the pass's own outcome comes back in reply.result, which
        // is 0 on success and 1 when the optimiser layer already exists.
        Send(m.block);
        EXPECT_EQ(m.block.status, 0);
        return m.reply.result;
    }

    // The items on the document layer's spread layer of spread `spread`.
    std::vector<uint32_t> LayerItems(const char* layerName, uint32_t spread = 20) {
        // An unknown layer name yields an empty list rather than a failure, so tests can assert
        // "no layer" with empty().
        InterfacePtr<host::ILayerList> layers(document_, host::IID_ILAYERLIST);
        const int32_t index = layers ? layers->FindByName(host::PMString(layerName)) : -1;
        if (index < 0) return {};
        InterfacePtr<host::ISpread> s(Ref(spread), host::IID_ISPREAD);
        // The document layer's index selects the matching spread layer of spread 20 by default,
        // and that spread layer's hierarchy children are the items in back-to-front order.
        InterfacePtr<host::IHierarchy> h(Ref(s->GetSpreadLayerUID(index).Get()), host::IID_IHIERARCHY);
        std::vector<uint32_t> out;
        for (int32_t i = 0; h && i < h->GetChildCount(); ++i) out.push_back(h->GetChildUID(i).Get());
        return out;
    }

    // The frame's record: the path and the rectangles; false without one.
    bool ReadRecord(uint32_t frame, std::string& path, std::vector<host::PMRect>& rects) {
        char* p = nullptr;
        RectList list;
        InitRectList(list);
        const int read = plenwise::ReadReplacedBounds(Ref(frame), &p, &list);
        // A frame without a record leaves `p` null; the empty string keeps the assignment well
        // defined.
        path = p != nullptr ? p : "";
        rects.assign(list.elements, list.elements + list.count);
        FreePath(&p);
        FreeRectList(list);
        return read == 1;
    }

    // Back-to-front order of two items.
    bool Behind(uint32_t a, uint32_t b) { return host::Arranger::IsLessThan(Ref(a), Ref(b)); }
};

// 40 and 41 static, 42 a text frame the job fills, 43 static over it.
constexpr const char* kMixedPage = R"([
    {"id": 40, "class": "frame", "bounds": [0, 0, 300, 300], "fill": "Black"},
    {"id": 41, "class": "frame", "bounds": [400, 400, 500, 500]},
    {"id": 42, "class": "frame", "bounds": [250, 250, 350, 350]},
    {"id": 43, "class": "frame", "bounds": [320, 320, 380, 380]}])";

// 42 is the only variable item. Items before it in stacking order (40, 41) form run 1 and the one
// after it (43) forms run 2. Their files are numbered 0001 and 0002 from the document's base name
// "Test".
TEST_F(DocumentPassTest, StaticRunsAreReplacedByRecordedFramesBehindTheVariableItem) {
    plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
    OpenDocument(plenwisetest::OneSpreadDocument(kMixedPage));
    Merge().SetItemVariable(UID{42}, true);
    uint8_t abort = 0xEE;
    EXPECT_EQ(Optimise(1, &abort), 0);
    // A pass that completes writes 0 over the 0xEE sentinel.
    EXPECT_EQ(abort, 0);

    const auto& exports = plenwisetest::RecordedExports();
    ASSERT_EQ(exports.size(), 2u);
    EXPECT_EQ(exports[0].file, folder_ / "vdp_Test_0001.eps");
    EXPECT_EQ(exports[0].items, (std::vector<uint32_t>{40, 41}));
    EXPECT_EQ(exports[0].pages, std::vector<int32_t>{0});
    EXPECT_EQ(exports[1].file, folder_ / "vdp_Test_0002.eps");
    EXPECT_EQ(exports[1].items, std::vector<uint32_t>{43});

    EXPECT_FALSE(Exists(40));
    EXPECT_FALSE(Exists(41));
    EXPECT_FALSE(Exists(43));
    EXPECT_TRUE(Exists(42));
    const std::vector<uint32_t> frames = LayerItems(plenwise::kOptimiserLayerName);
    // Both runs' items are deleted. What remains on the optimiser layer is one frame per run plus
    // the variable item 42, which stays.
    ASSERT_EQ(frames.size(), 3u) << "two frames and the variable item, gathered onto the layer";
    std::string path;
    std::vector<host::PMRect> rects;
    uint32_t firstFrame = 0;
    // Of the two frames, only run 1's record holds two rectangles, one each for 40 and 41. That
    // picks it out without relying on the frames' UIDs.
    for (uint32_t f : frames) {
        if (f == 42 || !ReadRecord(f, path, rects) || rects.size() != 2) continue;
        firstFrame = f;
    }
    ASSERT_NE(firstFrame, 0u);
    ReadRecord(firstFrame, path, rects);
    EXPECT_EQ(path, folder_ / "vdp_Test_0001.eps");
    // The record keeps each replaced item's own bounds in run order, not their union.
    EXPECT_EQ(rects[0], host::PMRect(0, 0, 300, 300));
    EXPECT_EQ(rects[1], host::PMRect(400, 400, 500, 500));
    EXPECT_TRUE(Behind(firstFrame, 42)) << "the first run's frame goes right behind the boundary";
}

// No exporter is set, so the host's export runs and fails: a directory already sits where the run
// file would be written.
TEST_F(DocumentPassTest, AFailedExportKeepsEveryItemAndEndsThePassAsAborted) {
    // The host's own export, which cannot write over a folder.
    std::filesystem::create_directory(folder_ / "vdp_Test_0001.eps");
    OpenDocument(plenwisetest::OneSpreadDocument(kMixedPage));
    uint8_t abort = 0;
    EXPECT_EQ(Optimise(1, &abort), 0);
    // The failure is reported through the abort byte, while the request itself still answers 0.
    EXPECT_EQ(abort, 1);
    for (uint32_t uid : {40u, 41u, 42u, 43u}) EXPECT_TRUE(Exists(uid)) << uid;
    // The items were still gathered onto the optimiser layer, and all four remain there
    // unreplaced.
    EXPECT_EQ(LayerItems(plenwise::kOptimiserLayerName), (std::vector<uint32_t>{40, 41, 42, 43})) << "no frame";
    // A failed pass leaves the optimiser's idle interval at 50, a shortened value. The next pass
    // without abort restores it to 500.
    EXPECT_EQ(plenwise::OptimiserIdleInterval(), 50u);
    // The export's draw hooks are switched off even though the export failed.
    EXPECT_EQ(plenwise::RunState().hooks.hooksActive, 0);

    plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
    // The first pass left the optimiser layer behind, so this request stops early with 1. Even so,
    // it counts as a pass without abort and ends the back-off.
    EXPECT_EQ(Optimise(1, &abort), 1) << "the layer is there already";
    EXPECT_EQ(plenwise::OptimiserIdleInterval(), 500u) << "a pass without abort ends the back-off";
}

TEST_F(DocumentPassTest, AnExportThatCannotWriteItsFileKeepsTheRun) {
    plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
    // The recording exporter also checks that its target can be written, so the same directory
    // makes the run fail.
    std::filesystem::create_directory(folder_ / "vdp_Test_0001.eps");  // a folder where the file goes
    OpenDocument(plenwisetest::OneSpreadDocument(kMixedPage));
    uint8_t abort = 0;
    EXPECT_EQ(Optimise(1, &abort), 0);
    EXPECT_EQ(abort, 1);
    // The failed run's static items stay; 42 is not checked because it was never part of a run.
    for (uint32_t uid : {40u, 41u, 43u}) EXPECT_TRUE(Exists(uid)) << uid;
}

TEST_F(DocumentPassTest, TheMergePluginsAbortStopsThePassAtOnce) {
    plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
    OpenDocument(plenwisetest::OneSpreadDocument(kMixedPage));
    // The merge plugin answers "abort" when polled. The pass stops before it creates the layer,
    // and the idle interval drops to 50 just as it does after a failed export.
    Merge().SetAbortAnswer(1);
    uint8_t abort = 0;
    EXPECT_EQ(Optimise(2, &abort), 0);
    EXPECT_EQ(abort, 1);
    EXPECT_TRUE(LayerItems(plenwise::kOptimiserLayerName).empty()) << "no layer";
    EXPECT_EQ(plenwise::OptimiserIdleInterval(), 50u);
}

TEST_F(DocumentPassTest, ASecondRequestFindsTheLayerTakenAndAnswersOne) {
    plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
    OpenDocument(plenwisetest::OneSpreadDocument(kMixedPage));
    EXPECT_EQ(Optimise(1), 0);
    Host().ClearAlerts();
    // The second request finds the layer from the first and answers 1, raising exactly one alert
    // whose text mentions "Layer".
    EXPECT_EQ(Optimise(1), 1);
    ASSERT_EQ(Host().Alerts().size(), 1u);
    EXPECT_NE(Host().Alerts()[0].text.find("Layer"), std::string::npos) << Host().Alerts()[0].text;
}

// Mode 4 neither exports runs nor creates the optimiser layer; it only removes groups the merge
// plugin has marked.
TEST_F(DocumentPassTest, ModeFourDeletesMarkedGroupsOnlyAndMakesNoLayer) {
    plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
    OpenDocument(plenwisetest::OneSpreadDocument(R"([
        {"id": 50, "class": "group", "items": [{"id": 51, "class": "frame", "bounds": [0, 0, 10, 10]}]},
        {"id": 52, "class": "group", "items": [{"id": 53, "class": "frame", "bounds": [100, 0, 110, 10]}]},
        {"id": 54, "class": "frame", "bounds": [200, 0, 210, 10]}])"));
    for (uint32_t uid : {50u, 54u}) Merge().MarkItem(UID{uid}, true);
    EXPECT_EQ(Optimise(4), 0);
    EXPECT_FALSE(Exists(50)) << "a marked group";
    EXPECT_TRUE(Exists(52)) << "an unmarked group";
    // 54 is marked, but it is a plain frame, and mode 4 removes only groups.
    EXPECT_TRUE(Exists(54)) << "a marked frame is no group";
    EXPECT_TRUE(LayerItems(plenwise::kOptimiserLayerName).empty());
    EXPECT_TRUE(plenwisetest::RecordedExports().empty());
}

// Marked group 50 lies in front of frame 54 and overlaps it ([0,0,10,10] inside [0,0,50,50]), and
// 50 stays. Marked group 52 at x 300 overlaps nothing and is removed.
TEST_F(DocumentPassTest, AMarkedGroupOverAFrameOutsideItStays) {
    OpenDocument(plenwisetest::OneSpreadDocument(R"([
        {"id": 54, "class": "frame", "bounds": [0, 0, 50, 50]},
        {"id": 50, "class": "group", "items": [{"id": 51, "class": "frame", "bounds": [0, 0, 10, 10]}]},
        {"id": 52, "class": "group", "items": [{"id": 53, "class": "frame", "bounds": [300, 0, 310, 10]}]}])"));
    for (uint32_t uid : {50u, 52u}) Merge().MarkItem(UID{uid}, true);
    EXPECT_EQ(Optimise(4), 0);
    EXPECT_TRUE(Exists(50));
    EXPECT_FALSE(Exists(52));
}

class WithoutMergeTest : public DocumentPassTest {
protected:
    // With no merge plugin, no item can be reported variable.
    bool WithMerge() const override { return false; }
};

TEST_F(WithoutMergeTest, EveryItemCountsAsStaticAndThePassGoesOn) {
    plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
    OpenDocument(plenwisetest::OneSpreadDocument(kMixedPage));
    uint8_t abort = 0xEE;
    EXPECT_EQ(Optimise(1, &abort), 0);
    EXPECT_EQ(abort, 0);
    ASSERT_EQ(plenwisetest::RecordedExports().size(), 1u);
    // Without a variable item to split them, all four items fall into one run.
    EXPECT_EQ(plenwisetest::RecordedExports()[0].items, (std::vector<uint32_t>{40, 41, 42, 43}));
}

// The draw handler answers 1 (hide) only while a run is being exported, for the item-draw event
// with flag 0x200, for an item of the same database that is not in the run.
TEST_F(DocumentPassTest, TheDrawHandlerHidesOnlyItemsOutsideTheRunWhileItIsExported) {
    OpenDocument(plenwisetest::OneSpreadDocument(kMixedPage));
    host::UIDList run(document_.GetDataBase());
    run.Append(UID{40});
    EXPECT_EQ(plenwise::DecideDrawEvent(plenwise::kDrawItemEvent, Ref(41), 0x200), 0) << "no run exported";
    {
        const int32_t page = 0;
        const plenwise::PageIndexList pages{1, &page};
        // The activation switches the hooks on for the length of this scope. Its destructor clears
        // them again, which the two checks after the block confirm.
        plenwise::RunHookActivation active(&pages, &run, nullptr, 0, 1, 0);
        EXPECT_EQ(plenwise::DecideDrawEvent(plenwise::kDrawItemEvent, Ref(41), 0x200), 1);
        // 40 belongs to the run, so it is drawn into the run's artwork.
        EXPECT_EQ(plenwise::DecideDrawEvent(plenwise::kDrawItemEvent, Ref(40), 0x200), 0);
        EXPECT_EQ(plenwise::DecideDrawEvent(plenwise::kDrawItemEvent, Ref(41), 0x100), 0) << "another flag";
        EXPECT_EQ(plenwise::DecideDrawEvent(10519, Ref(41), 0x200), 0) << "another event";
        EXPECT_EQ(plenwise::DecideDrawEvent(plenwise::kDrawItemEvent, UIDRef(nullptr, UID{41}), 0x200), 0)
            << "another database";
    }
    EXPECT_EQ(plenwise::DecideDrawEvent(plenwise::kDrawItemEvent, Ref(41), 0x200), 0) << "after the export";
    // Leaving the scope also drops the pointer to the run's item list.
    EXPECT_EQ(plenwise::RunState().hooks.runItems, nullptr);
}

}  // namespace

namespace {

TEST_F(DocumentPassTest, TheFrameSpansThePageGrownByTheBleeds) {
    plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
    OpenDocument(plenwisetest::OneSpreadDocument(R"([{"id": 40, "class": "frame", "bounds": [10, 10, 20, 20]}])"));
    MessageRecords m(571);
    m.params.longs[0] = 1;
    // longs[1] through longs[4] are the four bleeds. 589824 is 9 × 65536, the 9 points noted on
    // the line, taken as a 16.16 fixed value.
    for (int i = 1; i <= 4; ++i) m.params.longs[i] = 589824;  // 9 points
    m.params.pointers[0] = &document_;
    Send(m.block);
    ASSERT_EQ(m.reply.result, 0);
    const std::vector<uint32_t> frames = LayerItems(plenwise::kOptimiserLayerName);
    ASSERT_EQ(frames.size(), 1u);
    // The single run's frame covers the 612 × 792 page grown by 9 on every side: 0 − 9 = −9, 612 +
    // 9 = 621, 792 + 9 = 801.
    EXPECT_EQ(GetItemBoundsInSpread(Ref(frames[0])), host::PMRect(-9, -9, 621, 801));
}

// Frame 41 on the front layer "F" can never get behind 40 on "L" behind it.
TEST_F(DocumentPassTest, SendingAFrameBehindAnItemOfALayerBehindItsOwnStops) {
    OpenDocument(R"({"format": "vdphost document", "version": 1, "name": "Test.lyt", "pageSize": [612, 792],
        "layers": [{"id": 10, "name": "L"}, {"id": 11, "name": "F"}],
        "spreads": [{"id": 20, "pages": [{"id": 21}], "layers": [
            {"id": 30, "layer": "L", "items": [{"id": 40, "class": "frame", "bounds": [0, 0, 10, 10]}]},
            {"id": 31, "layer": "F", "items": [{"id": 42, "class": "frame", "bounds": [0, 0, 10, 10]},
                                               {"id": 41, "class": "frame", "bounds": [0, 0, 10, 10]}]}]}]})");
    // 40 sits on layer "L", behind frame 41's layer "F". The frame moves to the back of "F",
    // behind 42, but never crosses into "L".
    plenwise::SendFrameBehind(Ref(41), Ref(40));
    EXPECT_TRUE(Behind(41, 42)) << "as far back as its own layer goes";
    EXPECT_FALSE(Behind(41, 40));
    // An invalid frame or boundary makes the call do nothing. These two lines only check that it
    // returns.
    plenwise::SendFrameBehind(Ref(41), host::kInvalidUIDRef);
    plenwise::SendFrameBehind(host::kInvalidUIDRef, Ref(40));
}

TEST_F(DocumentPassTest, AFrameAlreadyBehindItsBoundaryStaysWhereItIs) {
    OpenDocument(plenwisetest::OneSpreadDocument(R"([{"id": 41, "class": "frame", "bounds": [0, 0, 10, 10]},
                                                     {"id": 40, "class": "frame", "bounds": [0, 0, 10, 10]}])"));
    // 41 is already behind 40, so the call leaves it in place rather than moving it.
    plenwise::SendFrameBehind(Ref(41), Ref(40));
    EXPECT_TRUE(Behind(41, 40));
}

}  // namespace

namespace {

TEST_F(DocumentPassTest, ARunFileTheRecordCannotNameIsNotWrittenAndTheRunStays) {
    plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
    // A folder whose path leaves no room for the run file's name in 1,023 bytes.
    std::string deep = folder_.path();
    while (deep.size() < 1000) deep += "/" + std::string(200, 'd');
    std::filesystem::create_directories(deep);
    std::ofstream(deep + "/Test.lyt") << plenwisetest::OneSpreadDocument(kMixedPage);
    // The document is opened from inside that deep folder, and run files are placed next to the
    // document.
    document_ = Host().OpenDocument(deep + "/Test.lyt");
    ASSERT_FALSE(document_.IsNil());
    uint8_t abort = 0xEE;
    EXPECT_EQ(Optimise(1, &abort), 0);
    // An overlong name is not treated as a failure: the pass finishes with abort 0, exports
    // nothing and leaves the run's items in place.
    EXPECT_EQ(abort, 0) << "nothing failed; the run is only left as it is";
    EXPECT_TRUE(plenwisetest::RecordedExports().empty());
    for (uint32_t uid : {40u, 41u, 43u}) EXPECT_TRUE(Exists(uid)) << uid;
}

TEST_F(DocumentPassTest, AnExportWithoutPagesOrCommandReportsFailure) {
    OpenDocument(plenwisetest::OneSpreadDocument(kMixedPage));
    int16_t failed = 0;
    const host::IDFile file(folder_ / "x.eps");
    // With null pages and items the export does not run at all. It reports failure through
    // `failed` and leaves the hooks inactive.
    plenwise::ExportRun(Document(), nullptr, nullptr, &file, 0, 1, 0, &failed);
    EXPECT_EQ(failed, 1) << "no page list";
    EXPECT_EQ(plenwise::RunState().hooks.hooksActive, 0);
}

}  // namespace

namespace {

// Both groups are marked, but 50 is locked and survives mode 4, while the unlocked 52 is removed.
TEST_F(DocumentPassTest, ModeFourKeepsAMarkedGroupOnTheHostsKeepList) {
    OpenDocument(plenwisetest::OneSpreadDocument(R"([
        {"id": 50, "class": "group", "locked": true, "items": [{"id": 51, "class": "frame", "bounds": [0, 0, 10, 10]}]},
        {"id": 52, "class": "group", "items": [{"id": 53, "class": "frame", "bounds": [100, 0, 110, 10]}]}])"));
    for (uint32_t uid : {50u, 52u}) Merge().MarkItem(UID{uid}, true);
    EXPECT_EQ(Optimise(4), 0);
    EXPECT_TRUE(Exists(50)) << "listed for mode 4";
    EXPECT_FALSE(Exists(52));
}

}  // namespace

namespace {

// Pages 21 (0-612) and 22 (612-1224) side by side on spread 20, layer "L".
std::string TwoPageSpread(const std::string& items) {
    // The second page starts at x 612, so an item's x range decides which page or pages it
    // touches. For example, [580, 720] crosses the border at 612.
    return R"({"format": "vdphost document", "version": 1, "name": "Test.lyt", "pageSize": [612, 792],
        "swatches": ["None", "Paper", "Black"], "layers": [{"id": 10, "name": "L"}],
        "spreads": [{"id": 20, "pages": [{"id": 21, "bounds": [0, 0, 612, 792]},
                                         {"id": 22, "bounds": [612, 0, 1224, 792]}],
                     "layers": [{"id": 30, "layer": "L", "items": )" +
           items + "}]}]}";
}

// A printable item that no run may take stays where it is, and every run
// whose artwork it covers goes behind it.
struct StandingCase {
    // Used as the test's suffix and as the printed value.
    const char* name;
    // The full document text for OpenDocument.
    std::string document;
    uint32_t standing;                         // stays in the document
    std::vector<std::vector<uint32_t>> runs;   // exported, page by page
    uint32_t behind;                           // a run item whose frame must lie behind `standing`; 0: none
};

void PrintTo(const StandingCase& c, std::ostream* os) { *os << c.name; }

class StandingItemTest : public DocumentPassTest, public ::testing::WithParamInterface<StandingCase> {};

// Checks which runs were exported and that the standing item stays. When a run item is named, it
// also checks that the run's frame was moved behind the standing item.
TEST_P(StandingItemTest, StaysAndKeepsItsPlaceAmongTheRuns) {
    plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
    OpenDocument(GetParam().document);
    // Taken before the pass deletes the run's items.
    const host::PMRect replaced =
        GetParam().behind != 0 ? GetItemBoundsInSpread(Ref(GetParam().behind)) : host::PMRect{};
    EXPECT_EQ(Optimise(1), 0);
    std::vector<std::vector<uint32_t>> runs;
    for (const auto& e : plenwisetest::RecordedExports()) runs.push_back(e.items);
    EXPECT_EQ(runs, GetParam().runs);
    EXPECT_TRUE(Exists(GetParam().standing));
    if (GetParam().behind == 0) return;
    uint32_t frame = 0;
    for (uint32_t f : LayerItems(plenwise::kOptimiserLayerName)) {
        std::string path;
        std::vector<host::PMRect> rects;
        // The last frame whose record holds those exact bounds is taken, so the check does not
        // depend on frame UIDs.
        if (ReadRecord(f, path, rects) && std::find(rects.begin(), rects.end(), replaced) != rects.end()) frame = f;
    }
    ASSERT_NE(frame, 0u) << "the run is replaced";
    EXPECT_FALSE(Exists(GetParam().behind));
    EXPECT_TRUE(Behind(frame, GetParam().standing)) << "the run's artwork would cover it";
}

// In each case a printable item cannot be exported, and the run it covers is replaced by a frame
// placed behind it.
INSTANTIATE_TEST_SUITE_P(
    Items, StandingItemTest,
    ::testing::Values(
        // The box of a group joins a run; the group's text over it cannot.
        StandingCase{"GroupedTextOverItsBox",
                     plenwisetest::OneSpreadDocument(R"([{"id": 50, "class": "group", "items": [
                         {"id": 51, "class": "frame", "bounds": [0, 0, 300, 300], "fill": "Black"},
                         {"id": 52, "class": "text", "bounds": [20, 20, 280, 100]}]}])"),
                     52, {{51}}, 51},
        // A background across both pages would lose the half the other
        // page shows; each page's own box still forms a run in front of it.
        StandingCase{"BackgroundAcrossBothPages",
                     TwoPageSpread(R"([{"id": 40, "class": "frame", "bounds": [0, 0, 1224, 792], "fill": "Black"},
                         {"id": 41, "class": "frame", "bounds": [100, 100, 200, 200]},
                         {"id": 42, "class": "frame", "bounds": [700, 100, 800, 200]}])"),
                     40, {{41}, {42}}, 0},
        // An item of the right page reaching over the left page's box.
        StandingCase{"ItemOfTheNextPageOverThisPagesBox",
                     TwoPageSpread(R"([{"id": 41, "class": "frame", "bounds": [500, 100, 600, 200]},
                         {"id": 43, "class": "frame", "bounds": [580, 100, 720, 200], "fill": "Black"}])"),
                     43, {{41}}, 41}),
    [](const ::testing::TestParamInfo<StandingCase>& info) { return std::string(info.param.name); });

// The frame is exactly the page grown by 9 points all round, so its parts outside the page lie
// only on the pasteboard.
TEST_F(DocumentPassTest, AnItemReachingOnlyOntoThePasteboardStillJoinsItsRun) {
    // The pasteboard is printed by no page: nothing of it is lost.
    plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
    OpenDocument(plenwisetest::OneSpreadDocument(
        R"([{"id": 40, "class": "frame", "bounds": [-9, -9, 621, 801], "fill": "Black"}])"));
    EXPECT_EQ(Optimise(1), 0);
    ASSERT_EQ(plenwisetest::RecordedExports().size(), 1u);
    EXPECT_EQ(plenwisetest::RecordedExports()[0].items, std::vector<uint32_t>{40});
    EXPECT_FALSE(Exists(40));
}

// The exporter writes the run file and then fails the n-th allocation from
// there (the record, the blob, the set-data command's copy...).
int32_t gFailingAllocation = 0;
// Wraps the recording exporter. The run file is written first, and only then does a fault get
// armed, so each later allocation in the replacement step can be made to fail in turn.
void ExportThenFailOneAllocation(host::IDocument* document, const plenwise::PageIndexList* pages,
                                 const host::UIDList* items, const host::IDFile* file, int16_t value, int16_t kind,
                                 int32_t master, int16_t* failed) {
    plenwisetest::RecordingExporter(document, pages, items, file, value, kind, master, failed);
    plenwisetest::MemoryControl()->FailAllocation(gFailingAllocation);
}

// For every fault position from 1 to 8, the run either stays whole, with no frame and no run file,
// or is replaced, with a frame whose record names the file and its bounds and with the file kept
// on disk.
TEST_F(DocumentPassTest, ARunIsDeletedOnlyWhenItsFrameCarriesItsRecordAndItsFileStaysOnlyThen) {
    plenwise::SetRunExporter(&ExportThenFailOneAllocation);
    int kept = 0;
    for (gFailingAllocation = 1; gFailingAllocation <= 8; ++gFailingAllocation) {
        SCOPED_TRACE(gFailingAllocation);
        const std::string name = "Run" + std::to_string(gFailingAllocation);
        // Each round opens a fresh document under its own file name, so no frame or layer from an
        // earlier round is carried over.
        OpenDocument(plenwisetest::OneSpreadDocument(R"([{"id": 40, "class": "frame", "bounds": [0, 0, 10, 10]}])"),
                     name + ".lyt");
        EXPECT_EQ(Optimise(1), 0);
        // The fault is disarmed before the checks, so the test's own reads can allocate.
        plenwisetest::MemoryControl()->FailAllocation(0);
        // The run file takes its name from the document's name inside the JSON, "Test.lyt", so
        // every round expects the same file despite the differing ".lyt" file names.
        const std::string runFile = folder_ / "vdp_Test_0001.eps";  // named for the document, not its file
        std::vector<uint32_t> frames;
        for (uint32_t f : LayerItems(plenwise::kOptimiserLayerName))
            if (f != 40) frames.push_back(f);
        if (Exists(40)) {
            ++kept;
            EXPECT_TRUE(frames.empty()) << "no frame stands for a run that stays";
            EXPECT_FALSE(std::filesystem::exists(runFile)) << "no run file is left behind";
            continue;
        }
        ASSERT_EQ(frames.size(), 1u);
        std::string path;
        std::vector<host::PMRect> rects;
        ASSERT_TRUE(ReadRecord(frames[0], path, rects)) << "the run's items are gone: its frame must name them";
        EXPECT_EQ(path, runFile);
        EXPECT_EQ(rects, std::vector<host::PMRect>{host::PMRect(0, 0, 10, 10)});
        EXPECT_TRUE(std::filesystem::exists(runFile));
    }
    gFailingAllocation = 0;
    // At least four of the eight positions must fall on allocations that lead to keeping the run.
    EXPECT_GE(kept, 4) << "the record, the blob's header, the grown blob and the command's copy";
}

class WithoutFrameCommandTest : public DocumentPassTest {
protected:
    // The host refuses to create the frame-creation command, so no replacement frame can be made.
    std::vector<host::ClassID> WithheldClasses() const override { return {host::kCreateFrameCmdBoss}; }
};

TEST_F(WithoutFrameCommandTest, ARunWithoutAFrameLeavesNoRunFile) {
    plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
    OpenDocument(plenwisetest::OneSpreadDocument(R"([{"id": 40, "class": "frame", "bounds": [0, 0, 10, 10]}])"));
    EXPECT_EQ(Optimise(1), 0);
    ASSERT_EQ(plenwisetest::RecordedExports().size(), 1u) << "the file was written";
    // The run file was written, but without a frame to carry it the file is deleted again and item
    // 40 stays.
    EXPECT_FALSE(std::filesystem::exists(plenwisetest::RecordedExports()[0].file));
    EXPECT_TRUE(Exists(40));
}

TEST_F(DocumentPassTest, AFileTheDocumentPlacesIsNeverARunFile) {
    plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
    // A file is already placed under the first run file's name. The document links to it, so the
    // pass must neither pick that name nor overwrite it.
    std::ofstream(folder_ / "vdp_Test_0001.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n% the user's own\n";
    OpenDocument(plenwisetest::OneSpreadDocument(R"([{"id": 50, "class": "group", "items": [
        {"id": 40, "class": "frame", "bounds": [0, 0, 100, 100], "content": {"id": 41, "class": "placed",
            "bounds": [0, 0, 100, 100], "link": {"id": 42, "file": "vdp_Test_0001.eps"}}}]},
        {"id": 43, "class": "frame", "bounds": [200, 200, 300, 300]}])"));
    EXPECT_EQ(Optimise(1), 0);
    ASSERT_EQ(plenwisetest::RecordedExports().size(), 1u);
    // The linked name is skipped and the run takes the next number.
    EXPECT_EQ(plenwisetest::RecordedExports()[0].file, folder_ / "vdp_Test_0002.eps") << "the next number";
    std::ifstream in(folder_ / "vdp_Test_0001.eps");
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(kept, "%!PS-Adobe-3.0 EPSF-3.0\n% the user's own\n");
}

TEST_F(DocumentPassTest, ARunFileNameThatCannotBeMadeHoldsNoPath) {
    OpenDocument(plenwisetest::OneSpreadDocument("[]"));
    // The previous run's file must not be named again.
    ASSERT_EQ(SetPath(&plenwise::RunState().runFilePath, (folder_ / "vdp_Test_0001.eps").c_str()), 0);
    const host::InterfacePtr<kvn::IKVNMemoryControl> memory = plenwisetest::MemoryControl();
    plenwise::RunState().runFileCounter = 1;
    // The base name is computed before the faults are armed, so the fault counts below apply only
    // to the allocations inside BuildRunFileName.
    plenwise::ComputeDocumentBaseName(Document());
    // The folder, the name, or both cannot be had.
    const std::vector<std::pair<int32_t, bool>> faults = {{1, false}, {2, false}, {1, true}};
    // A false flag fails only the n-th allocation; true fails every allocation from the n-th on.
    for (const auto& [failing, fromThereOn] : faults) {
        SCOPED_TRACE(std::to_string(failing) + (fromThereOn ? " on" : ""));
        if (fromThereOn)
            memory->FailAllocationsFrom(failing);
        else
            memory->FailAllocation(failing);
        EXPECT_FALSE(plenwise::BuildRunFileName(Document(), &plenwise::RunState().runFilePath));
        // Both kinds of fault are disarmed before the next round and before the path is checked.
        memory->FailAllocation(0);
        memory->FailAllocationsFrom(0);
        // A failed build leaves no half-made name; the previous path is released and the field is
        // null.
        EXPECT_EQ(plenwise::RunState().runFilePath, nullptr);
        // The previous path is set again, so each round starts from the same state.
        ASSERT_EQ(SetPath(&plenwise::RunState().runFilePath, (folder_ / "vdp_Test_0001.eps").c_str()), 0);
    }
    EXPECT_TRUE(plenwise::BuildRunFileName(Document(), &plenwise::RunState().runFilePath));
    // After the three failed builds, the successful one names file number 0004.
    EXPECT_EQ(std::string(plenwise::RunState().runFilePath), folder_ / "vdp_Test_0004.eps");
}

}  // namespace
