// The driver's hooks inside and outside its own export, and the element
// export's edges.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/cmd_utils.h"
#include "host/draw_events.h"
#include "host/export_commands.h"
#include "host/file_utils.h"
#include "host/page_item.h"
#include "host/session.h"
#include "kvn/memory_service.h"
#include "page_pass/element_export.h"
#include "page_pass/export_hooks.h"
#include "page_pass/picture_reuse.h"
#include "page_pass/postscript_insertion.h"
#include "page_pass_fixture.h"
#include "raster_support.h"
#include "work_files/element_names.h"

namespace vesprentest {
namespace {

// The merge plug-in names `picture` as item `uid`'s file, resolved after
// the page; other items are none of its pictures.
bool AnswerPendingPicture(ParameterBlock& block, const std::string& picture, uint32_t uid) {
    // Any request other than opcode 575 goes to the fixture's default merge answer, so the rest of
    // the page pass still gets its usual replies.
    if (block.opcode != 575) return PagePassTest::DefaultMergeAnswer(block);
    // The item asked about is read from the argument at offset 584, and PeerArgument gives null
    // when the block carries no parameters.
    const auto* item = static_cast<const host::UIDRef*>(PeerArgument(block, 584));
    // A missing item, or any uid but the chosen one, gets result 1 and so is treated as none of
    // the plug-in's pictures. The request still counts as taken.
    if (item == nullptr || item->GetUID() != host::UID{uid}) {
        PeerResult(block, 1);
        return true;
    }
    // For the matched item, the path slot at offset 592 receives the picture's path and the int16
    // at offset 648 is set to 0. Either write is skipped when its argument is absent, and result 0
    // follows.
    if (auto** path = static_cast<char**>(PeerArgument(block, 592))) SetPath(path, picture.c_str());
    if (auto* resolved = static_cast<int16_t*>(PeerArgument(block, 648))) *resolved = 0;
    PeerResult(block, 0);
    return true;
}

// Collects everything the PostScript hook writes into one string and counts the Write calls, so a
// test can check both the exact text and how many writes made it.
class StringWriter final : public host::IPostScriptWriter {
public:
    void Write(const void* bytes, int32_t count) override {
        // count is taken as a byte count, so the bytes need not end in a terminator.
        text.append(static_cast<const char*>(bytes), static_cast<size_t>(count));
        ++writes;
    }
    std::string text;
    int writes = 0;
};

// The hooks as the driver's export sets them up, for the length of a test.
class ActiveHooks {
public:
    // Sets the shared hook state as the driver's export does: hooks on, with the element's item
    // list and the page list given. Either list may be null.
    ActiveHooks(const host::UIDList* items, const vespren::PageIndexList* pages) {
        vespren::ExportHookState& s = vespren::HookState();
        s.hooksActive = 1;
        s.elementItems = items;
        s.pageIndexes = pages;
    }
    // Resets the whole hook state to its default when the scope ends, so no active flag or list
    // pointer carries into the next test, even after a failed expectation.
    ~ActiveHooks() { vespren::HookState() = vespren::ExportHookState{}; }
};

// One insertion point: kind and flag choose the point, and text is the exact output expected,
// where an empty text means nothing may be written.
struct PostScriptCase {
    const char* name;
    int32_t kind;
    int32_t flag;
    const char* text;
};

// Makes gtest print a case by its name alone.
void PrintTo(const PostScriptCase& c, std::ostream* out) { *out << c.name; }

class PostScriptMarkerTest : public PagePassTest, public ::testing::WithParamInterface<PostScriptCase> {};

// With hooks active but no lists, each point writes its marker and marks the call handled.
TEST_P(PostScriptMarkerTest, WritesExactlyTheMarkerOfItsPoint) {
    const ActiveHooks hooks(nullptr, nullptr);
    StringWriter writer;
    uint8_t handled = 0;
    vespren::InsertPostScriptHook(&handled, GetParam().kind, GetParam().flag, &writer);
    EXPECT_EQ(writer.text, GetParam().text);
    EXPECT_EQ(handled, 1);
    EXPECT_LE(writer.writes, 1) << "one write per point";
}

// Kinds 0 and 2 give markers without a line end, while kind 1 markers end in one. Kind 3 picks
// begin or end by the flag, and kind 8 writes nothing yet still reports handled.
INSTANTIATE_TEST_SUITE_P(
    Cases, PostScriptMarkerTest,
    ::testing::Values(PostScriptCase{"Header", 0, 0, "%%KVNDocumentHeader"},
                      PostScriptCase{"PrologBegin", 1, 0, "%%KVNBeginDocumentProlog\n"},
                      PostScriptCase{"PrologEnd", 1, 1, "%%KVNEndDocumentProlog\n"},
                      PostScriptCase{"SetupEnd", 2, 1, "%%KVNEndDocumentSetup"},
                      PostScriptCase{"TrailerWithFlag", 3, 1, "%%KVNBeginDocumentTrailer"},
                      PostScriptCase{"TrailerWithoutFlag", 3, 0, "%%KVNEndDocumentTrailer"},
                      PostScriptCase{"PageContentEnd", 6, 0, "%%KVNEndPageContent"},
                      PostScriptCase{"PageTrailerWithFlag", 7, 1, "%%KVNBeginPageTrailer"},
                      PostScriptCase{"KindEight", 8, 0, ""}),
    [](const ::testing::TestParamInfo<PostScriptCase>& info) { return std::string(info.param.name); });

// With no ActiveHooks guard the state is the default, so the hook writes nothing but still sets
// handled to 1.
TEST_F(PagePassTest, AnInactiveProviderWritesNothingAndReportsHandled) {
    StringWriter writer;
    uint8_t handled = 0;
    vespren::InsertPostScriptHook(&handled, 1, 0, &writer);
    EXPECT_EQ(writer.writes, 0);
    EXPECT_EQ(handled, 1);
}

// Frames 40 and 50 hold PostScript; the merge plug-in names both.
class FramePostScriptTest : public PagePassTest {
protected:
    // The merge answer is replaced before the document opens, so every request made during the
    // test sees it.
    void SetUp() override {
        PagePassTest::SetUp();
        FakeMergeModule::Answer() = [this](ParameterBlock& block) {
            // For both list opcodes, the reply list arrives in the argument at offset 592 and is
            // filled by appending uids.
            auto* list = static_cast<host::UIDList*>(PeerArgument(block, 592));
            // Opcode 588 always answers frames 40 and 50 and counts how often it is asked.
            if (block.opcode == 588) {
                ++framesAsked_;
                for (uint32_t uid : {40u, 50u}) list->Append(host::UID{uid});
            } else if (block.opcode == 589) {
                for (uint32_t uid : selected_) list->Append(host::UID{uid});
            } else {
                return DefaultMergeAnswer(block);
            }
            PeerResult(block, 0);
            return true;
        };
        // Frame 40 holds "abc" and frame 50 holds "de f", so the joined output can be checked
        // character by character, space included.
        OpenDocument("", TextItem(40, 10, 10, 60, 60, "abc") + ", " + TextItem(50, 100, 10, 160, 60, "de f"));
    }
    void TearDown() override {
        // Drops the cached frame list before the fixture's teardown, so the next test asks afresh.
        vespren::DropPostScriptFrames();
        PagePassTest::TearDown();
    }
    // Frame 40 alone is selected unless a test says otherwise.
    std::vector<uint32_t> selected_{40};
    int framesAsked_ = 0;
};

TEST_F(FramePostScriptTest, AStoryGivesEveryCharacterButItsEnd) {
    std::string text;
    // A return of 0 means the story was read, and its text comes back without the story's end
    // character.
    ASSERT_EQ(vespren::GetStoryText(Item(40), text), 0);
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(vespren::GetStoryText(Item(41), text), 1) << "a column is no frame with a story";
}

TEST_F(FramePostScriptTest, FramesFollowTheBeginningOfThePrologJoinedAsTheyAre) {
    selected_ = {40, 50};
    // Kind 1 with flag 0 is the prolog's beginning. The selected frames' stories follow its marker
    // in list order with no separator added, giving "abcde f".
    const std::string text = vespren::PostScriptInsertion(1, 0);
    EXPECT_EQ(text, "%%KVNBeginDocumentProlog\nabcde f");
}

TEST_F(FramePostScriptTest, TheFrameListIsAskedForOncePerJob) {
    // Two insertions in one job send opcode 588 only once, because the frame list is cached until
    // DropPostScriptFrames.
    vespren::PostScriptInsertion(1, 0);
    vespren::PostScriptInsertion(1, 0);
    EXPECT_EQ(framesAsked_, 1);
    vespren::DropPostScriptFrames();  // the job ended
    vespren::PostScriptInsertion(1, 0);
    EXPECT_EQ(framesAsked_, 2) << "a new job asks about its own document's frames";
}

// One draw event: its code, the flag word passed with the object, whether the object is the
// element's item, whether the element list is empty, and the hook's expected answer.
struct DrawCase {
    const char* name;
    int32_t event;
    uint32_t flags;
    bool inElement;
    bool emptyElement;
    int16_t answer;
};

void PrintTo(const DrawCase& c, std::ostream* out) { *out << c.name; }

class DrawHandlerTest : public PagePassTest, public ::testing::WithParamInterface<DrawCase> {};

TEST_P(DrawHandlerTest, SuppressesOnlyOutputOfItemsOutsideTheElement) {
    const DrawCase& c = GetParam();
    // Frame 30 stands for the element's item and frame 40 for any other item.
    OpenDocument(FrameItem(30, 10, 10, 60, 60) + ", " + FrameItem(40, 100, 10, 150, 60));
    host::UIDList element(document_.GetDataBase());
    // The element list holds frame 30 unless the case wants it empty.
    if (!c.emptyElement) element.Append(host::UID{30});
    const ActiveHooks hooks(&element, nullptr);
    // The hook receives the IPMUnknown of whichever item the case picks.
    host::InterfacePtr<host::IPMUnknown> object(Item(c.inElement ? 30 : 40), host::IID_IPMUNKNOWN);
    host::DrawEventData data{object.get(), c.flags};
    // An answer of 1 suppresses the object's output, and 0 lets it draw.
    EXPECT_EQ(vespren::ElementDrawEventHook(c.event, &data), c.answer);
}

// Only event 10518 with flag 0x200, for an item outside a non-empty element, is suppressed. Flag
// 0x100, an empty element, an element item and the other event codes all draw.
INSTANTIATE_TEST_SUITE_P(
    Cases, DrawHandlerTest,
    ::testing::Values(DrawCase{"OtherItem", 10518, 0x200, false, false, 1},
                      DrawCase{"ElementItem", 10518, 0x200, true, false, 0},
                      DrawCase{"EmptyElementDrawsAll", 10518, 0x200, false, true, 0},
                      DrawCase{"ScreenDrawing", 10518, 0x100, false, false, 0},
                      DrawCase{"ObjectDone", 10519, 0x200, false, false, 0},
                      DrawCase{"PageStart", 10520, 0x200, false, false, 0},
                      DrawCase{"PageEnd", 10524, 0x200, false, false, 0}),
    [](const ::testing::TestParamInfo<DrawCase>& info) { return std::string(info.param.name); });

TEST_F(PagePassTest, OutsideTheDriversExportNoHookActs) {
    OpenDocument(FrameItem(30, 10, 10, 60, 60));
    host::UIDList element(document_.GetDataBase());
    element.Append(host::UID{99});
    vespren::HookState().elementItems = &element;  // left from an earlier export
    host::InterfacePtr<host::IPMUnknown> object(Item(30), host::IID_IPMUNKNOWN);
    host::DrawEventData data{object.get(), 0x200};
    // With hooks inactive, the draw hook ignores the element list left in the state and lets the
    // item draw.
    EXPECT_EQ(vespren::ElementDrawEventHook(10518, &data), 0);
    int16_t handled = -1;
    // The three setting hooks must leave handled at -1 while hooks are inactive.
    vespren::SetOutputOptionsHook(&handled, nullptr);
    vespren::SetPrintToFileHook(&handled, nullptr);
    vespren::SetPageSelectionHook(&handled, nullptr, nullptr);
    EXPECT_EQ(handled, -1);
    // Resets the state this test changed directly, since no ActiveHooks guard does it here.
    vespren::HookState() = vespren::ExportHookState{};
}

TEST_F(PagePassTest, ExportingNothingDoesNothing) {
    OpenDocument(FrameItem(30, 10, 10, 60, 60));
    host::UIDList items(document_.GetDataBase());
    items.Append(host::UID{30});
    uint8_t cancel = 2;
    const uint32_t counter = vespren::ElementFileCounter();
    // A first argument of 0 exports nothing. No element entry is made, the file counter does not
    // step, and the cancel byte keeps its value 2, so the call must not touch it.
    EXPECT_FALSE(vespren::ExportElement(0, items, 1, 0, false, 0, nullptr, &cancel));
    EXPECT_EQ(vespren::Elements().Count(), 0);
    EXPECT_EQ(vespren::ElementFileCounter(), counter) << "no file name was made";
    EXPECT_EQ(cancel, 2);
}

TEST_F(PagePassTest, AnExportWithoutAPageListFailsAndWritesNothing) {
    OpenDocument(FrameItem(30, 10, 10, 60, 60));
    host::UIDList items(document_.GetDataBase());
    const std::string path = folder_ / "none.eps";
    int16_t result = 0;
    // A null page list makes the export fail with result 1. The hooks are left inactive and no
    // file is written.
    vespren::RunHostExport(document_, nullptr, &items, false, host::IDFile(path), &result);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(vespren::HookState().hooksActive, 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(PagePassTest, APageGivenTwiceGivesATwoPagePdf) {
    OpenDocument(FrameItem(30, 10, 10, 60, 60));
    const int32_t pages[2] = {0, 0};
    // The list {0, 0} with a count of 2 names page 0 twice. With the true argument choosing PDF,
    // pdfinfo's page count of 2 shows that each entry yields its own page.
    const vespren::PageIndexList list{pages, 2};
    host::UIDList items(document_.GetDataBase());
    const std::string path = folder_ / "twice.pdf";
    int16_t result = 0;
    vespren::RunHostExport(document_, &list, &items, true, host::IDFile(path), &result);
    EXPECT_EQ(result, 0);
    // The hooks are off again once the export returns.
    EXPECT_EQ(vespren::HookState().hooksActive, 0);
    EXPECT_NE(CommandOutput("pdfinfo '" + path + "'").find("Pages:           2"), std::string::npos);
}

TEST_F(PagePassTest, ARunFileIsCopiedAsAPictureElementOfTheJobsFormat) {
    {
        // The run file is written inside a block so the stream is flushed and closed before the
        // pass reads it.
        std::ofstream run(folder_ / "run.ps", std::ios::binary);
        run << "%!PS run file\n";
    }
    const std::string runPath = folder_ / "run.ps";
    // The optimiser takes only opcode 574 and answers it with the run file's path at offset 592.
    FakeOptimiserModule::Answer() = [runPath](ParameterBlock& block) {
        if (block.opcode != 574) return false;
        if (auto** path = static_cast<char**>(PeerArgument(block, 592))) SetPath(path, runPath.c_str());
        PeerResult(block, 0);
        return true;
    };
    OpenDocument(FrameItem(30, 10, 10, 60, 60));
    EXPECT_TRUE(RunPass());
    ASSERT_EQ(vespren::Elements().Count(), 1);
    const std::string element = vespren::Elements().entries[0].elementPath;
    // The copied element takes the .eps extension and a name holding "_P", and its bytes equal the
    // run file's exactly.
    EXPECT_EQ(std::filesystem::path(element).extension(), ".eps");
    EXPECT_NE(element.find("_P"), std::string::npos);
    EXPECT_EQ(ReadWholeFile(element), "%!PS run file\n");
    ASSERT_EQ(vespren::Pictures().Count(), 1) << "an optimiser frame's element can be reused";
    // The one picture entry has content class 0.
    EXPECT_EQ(vespren::Pictures().entries[0].contentClass, 0);
}

TEST_F(PagePassTest, AFailedCopyOfARunFileCancelsAndNamesTheElement) {
    const std::string missing = folder_ / "missing.ps";
    // The optimiser names a path that was never written, so the copy fails.
    FakeOptimiserModule::Answer() = [missing](ParameterBlock& block) {
        if (block.opcode != 574) return false;
        if (auto** path = static_cast<char**>(PeerArgument(block, 592))) SetPath(path, missing.c_str());
        PeerResult(block, 0);
        return true;
    };
    OpenDocument(FrameItem(30, 10, 10, 60, 60));
    EXPECT_FALSE(RunPass());
    // The pass fails with the job's cancel bit set, no picture entry is made, and the error list
    // names the element T0_P1.eps.
    EXPECT_EQ(vespren::Job().cancelRequested & 1, 1);
    EXPECT_EQ(vespren::Pictures().Count(), 0);
    const std::string errors = HandleText(vespren::Job().errorList);
    EXPECT_NE(errors.find("T0_P1.eps"), std::string::npos) << errors;
}

TEST_F(PagePassTest, APendingPictureWithoutAMatchGetsItsOwnElementInItsPlace) {
    WriteEps("pic.eps");
    const std::string picture = folder_ / "pic.eps";
    // Item 40 is the pending picture, and the text item 50 becomes a run element.
    FakeMergeModule::Answer() = [picture](ParameterBlock& block) { return AnswerPendingPicture(block, picture, 40); };
    OpenDocument(PlacedItem(40, 100, 10, 150, 60, "pic.eps") + ", " + TextItem(50, 200, 10, 260, 60, "front"));
    EXPECT_TRUE(RunPass());
    ASSERT_EQ(Kinds(), "P O") << "the picture keeps its place before the run";
    const vespren::ElementEntry& pending = vespren::Elements().entries[0];
    EXPECT_TRUE(std::filesystem::is_regular_file(pending.elementPath));
    // With no element to reuse, the pending picture gets its own file with picture index 0, and
    // nothing is left pending.
    EXPECT_EQ(pending.pictureIndex, 0);
    EXPECT_EQ(vespren::PendingPictureCount(), 0);
}

TEST_F(PagePassTest, APendingPictureWithoutRoomForItsEntryStopsTheJobAndWaitsForNothing) {
    host::InterfacePtr<kvn::IKVNMemoryControl> memory(host::GetExecutionContextSession(), kvn::IID_IKVNMEMORYCONTROL);
    ASSERT_TRUE(memory);
    int32_t element = 7;
    // Exactly one allocation fails, the one for the pending entry.
    memory->FailAllocation(1);
    vespren::AddPendingPicture(0, 0, &element);
    // Allocation is restored at once, so the checks and the teardown run normally.
    memory->FailAllocation(0);
    // The element index passed in as 7 is set to -1, nothing is left pending, and the job's cancel
    // bit is set.
    EXPECT_EQ(element, -1);
    EXPECT_EQ(vespren::PendingPictureCount(), 0);
    EXPECT_EQ(vespren::Job().cancelRequested & 1, 1);
}

class MissingExportCommandTest : public PagePassTest {
protected:
    // Withholds the EPS export command class, so building the text element's export fails.
    std::vector<host::ClassID> WithheldClasses() const override { return {host::kEPSExportCmdBoss}; }
};

TEST_F(MissingExportCommandTest, AnExportThatCannotBeMadeCancelsAndNamesTheElement) {
    OpenDocument(TextItem(30, 10, 10, 60, 60, "x"));
    EXPECT_FALSE(RunPass());
    // The failure leaves the cancel value at exactly 1, turns the hooks off, and names the text
    // element T0_O1.eps.
    EXPECT_EQ(vespren::Job().cancelRequested, 1);
    EXPECT_EQ(vespren::HookState().hooksActive, 0);
    const std::string errors = HandleText(vespren::Job().errorList);
    EXPECT_NE(errors.find("T0_O1.eps"), std::string::npos) << errors;
}

}  // namespace
}  // namespace vesprentest

namespace vesprentest {
namespace {

// Picture 40 is resolved after the page; frame 60's source lookup brings a
// cancel, as a 307 from inside 587 would.
TEST_F(PagePassTest, ACancelDuringAPictureEndsThePageButStillResolvesItsPendingPictures) {
    WriteEps("pic.eps");
    const std::string picture = folder_ / "pic.eps";
    int kindQueries = 0;
    FakeMergeModule::Answer() = [picture, &kindQueries](ParameterBlock& block) {
        const auto* item = static_cast<const host::UIDRef*>(PeerArgument(block, 584));
        const uint32_t uid = item != nullptr ? item->GetUID().Get() : 0;
        // Only the first kind query (opcode 587) for frame 60 sets the cancel bit. Every request
        // then goes on to the pending-picture answer for item 40.
        if (block.opcode == 587 && uid == 60 && ++kindQueries == 1) vespren::Job().cancelRequested |= 1;
        return AnswerPendingPicture(block, picture, 40);
    };
    OpenDocument(PlacedItem(40, 100, 10, 150, 60, "pic.eps") + ", " + TextItem(50, 200, 10, 260, 60, "run") + ", " +
                     PlacedItem(60, 300, 100, 350, 150, "pic.eps"),
                 "", 2);
    // The pass is asked for pages 0 and 1 and fails because of the cancel.
    EXPECT_FALSE(RunPass({0, 1}));
    EXPECT_EQ(vespren::Pages().Count(), 1) << "no further page";
    EXPECT_EQ(vespren::Elements().Count(), 2) << "the pending placement and frame 60; the run is not exported";
    EXPECT_EQ(vespren::Pictures().Count(), 0) << "no picture is entered for reuse in a cancelled page";
    EXPECT_EQ(vespren::PendingPictureCount(), 0) << "the pending list is worked through";
}

}  // namespace
}  // namespace vesprentest
