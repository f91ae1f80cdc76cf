// The create-text-frame command: a text frame with its column and story,
// written to and read from the document file, and taken back by a roll-back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "document_test_support.h"
#include "host/cmd_utils.h"
#include "host/command_data.h"
#include "host/geometry.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/page_item.h"
#include "host/text_model.h"
#include "support/temp_folder.h"

namespace {

using doctest::Query;
using host::InterfacePtr;
using host::UID;

// Two paragraphs, one of them beyond ASCII, so the file's UTF-8 is tested too.
const std::u16string kText = u"Zo\u00EB \u00ABName\u00BB\r1 Mill Road";
// The empty-bounds case below keeps the first and third values equal; the check script compares
// these bounds in this same order.
const host::PMRect kBounds{36, 40, 300, 120};
// The spread layer of the fixture's document that holds item 50; LayerItems reads its children.
constexpr UID kFrontLayer{31};

// Each test starts from a fresh document holding a single frame, UID 50, on layer 31.
class TextFrameCommandTest : public ::testing::Test {
protected:
    TextFrameCommandTest() {
        doc_ = t_.New(doctest::SimpleDocument(R"([{"id": 50, "class": "frame", "bounds": [10, 10, 60, 60]}])"));
        db_ = doc_.GetDataBase();
    }
    // Runs the command; the new frame, or kInvalidUID when it failed.
    UID Create(const host::UIDRef& layer, const host::PMRect& bounds, const std::u16string& text) {
        // Any failed step yields kInvalidUID; the command counts as having made a frame only when
        // its item list names exactly one item, which is taken to be that frame.
        InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kCreateTextFrameCmdBoss));
        if (!command) return host::kInvalidUID;
        InterfacePtr<host::ICreateTextFrameCmdData> data(command.get(), host::IID_ICREATETEXTFRAMECMDDATA);
        if (!data) return host::kInvalidUID;
        data->Set(layer, bounds, text);
        if (host::CmdUtils::ProcessCommand(command.get()) != host::kSuccess) return host::kInvalidUID;
        const host::UIDList& made = *command->GetItemList();
        return made.Length() == 1 ? made.At(0) : host::kInvalidUID;
    }
    // The story text a frame shows, end-of-story character included.
    static std::u16string ShownText(host::IDataBase* db, UID frame) {
        // Walks frame, then the frame's text content UID as a column, then the column's text
        // model; each broken link returns a marked string instead, so a failed comparison shows
        // where the chain stopped.
        auto frameData = Query<host::IGraphicFrameData>(db, frame, host::IID_IGRAPHICFRAMEDATA);
        if (!frameData) return u"(no frame data)";
        auto column = Query<host::ITextColumn>(db, frameData->GetTextContentUID(), host::IID_ITEXTCOLUMN);
        if (!column) return u"(no column)";
        InterfacePtr<host::ITextModel> model(column->QueryTextModel());
        // Reading from 0 for TotalLength takes the whole story, end-of-story character included.
        return model ? model->GetText(0, model->TotalLength()) : u"(no story)";
    }
    // The layer's children in hierarchy order; empty when the layer has no hierarchy interface.
    std::vector<UID> LayerItems() {
        auto layer = Query<host::IHierarchy>(db_, kFrontLayer, host::IID_IHIERARCHY);
        std::vector<UID> out;
        for (int32_t i = 0; layer && i < layer->GetChildCount(); ++i) out.push_back(layer->GetChildUID(i));
        return out;
    }

    doctest::DocumentHostTest t_;
    host::UIDRef doc_;
    // Taken from doc_ in the constructor and used by every query below.
    host::IDataBase* db_ = nullptr;
};

// The new frame is appended after item 50, so it is the front-most child of the layer, and it has
// the exact bounds and text it was given.
TEST_F(TextFrameCommandTest, MakesATextFrameInFrontThatShowsItsStory) {
    const UID frame = Create(host::UIDRef(db_, kFrontLayer), kBounds, kText);
    ASSERT_TRUE(frame.IsValid());
    EXPECT_EQ(db_->GetClass(frame), host::kTextFrameItemBoss);
    EXPECT_EQ(LayerItems(), (std::vector<UID>{UID{50}, frame}));
    EXPECT_EQ(Query<host::IGeometry>(db_, frame, host::IID_IGEOMETRY)->GetPathBoundingBox(), kBounds);
    // The story gains one end-of-story character after the given text.
    EXPECT_EQ(ShownText(db_, frame), kText + host::kEndOfStoryChar);

    // The frame object of the text frame is its column, which carries the story.
    auto owner = Query<host::ITextFrameOwner>(db_, frame, host::IID_ITEXTFRAMEOWNER);
    ASSERT_TRUE(owner);
    InterfacePtr<host::IPMUnknown> frameObject(owner->QueryFrameObject());
    ASSERT_TRUE(frameObject);
    InterfacePtr<host::ITextColumn> column(frameObject.get(), host::IID_ITEXTCOLUMN);
    EXPECT_TRUE(column);
}

// Each bad argument must fail the command, set the global error code to kFailure and leave the
// document text byte for byte as it was.
TEST_F(TextFrameCommandTest, ArgumentsThatDoNotFitFailAndLeaveNothing) {
    struct Case {
        const char* what;
        host::UIDRef layer;
        host::PMRect bounds;
        std::u16string text;
    };
    const std::vector<Case> cases = {
        {"no document", host::UIDRef::gNull, kBounds, kText},
        {"a page item, not a spread layer", host::UIDRef(db_, UID{50}), kBounds, kText},
        {"a spread, not a spread layer", host::UIDRef(db_, UID{20}), kBounds, kText},
        {"empty bounds", host::UIDRef(db_, kFrontLayer), host::PMRect{10, 10, 10, 40}, kText},
        {"an anchor without an inline frame", host::UIDRef(db_, kFrontLayer), kBounds, u"a\uFFFCb"},
    };
    // One snapshot serves every case, so anything a failed case leaves behind also breaks the
    // checks of the cases after it.
    const std::string before = t_.Host().DocumentText(doc_);
    for (const Case& c : cases) {
        EXPECT_FALSE(Create(c.layer, c.bounds, c.text).IsValid()) << c.what;
        EXPECT_EQ(host::ErrorUtils::PMGetGlobalErrorCode(), host::kFailure) << c.what;
        EXPECT_EQ(t_.Host().DocumentText(doc_), before) << c.what;
    }
}

// Even an empty story holds its end-of-story character.
TEST_F(TextFrameCommandTest, AnEmptyStoryIsAllowed) {
    const UID frame = Create(host::UIDRef(db_, kFrontLayer), kBounds, u"");
    ASSERT_TRUE(frame.IsValid());
    EXPECT_EQ(ShownText(db_, frame), std::u16string(1, host::kEndOfStoryChar));
}

// A saved copy opened again keeps the frame under the same UID, its class and its story, and
// writes the same text as the document in memory.
TEST_F(TextFrameCommandTest, SavedAndOpenedAgainTheFrameKeepsItsText) {
    const UID frame = Create(host::UIDRef(db_, kFrontLayer), kBounds, kText);
    ASSERT_TRUE(frame.IsValid());
    vdptest::TempFolder folder;
    const std::string path = folder / "made.json";
    ASSERT_TRUE(t_.Host().SaveDocumentCopy(doc_, path));

    const host::UIDRef again = t_.Host().OpenDocument(path);
    ASSERT_FALSE(again.IsNil());
    EXPECT_EQ(again.GetDataBase()->GetClass(frame), host::kTextFrameItemBoss);
    EXPECT_EQ(ShownText(again.GetDataBase(), frame), kText + host::kEndOfStoryChar);
    EXPECT_EQ(t_.Host().DocumentText(again), t_.Host().DocumentText(doc_));

    // An independent reader finds the frame with its story on the layer.
    if (std::system("python3 -c 'import json' 2>/dev/null") != 0) GTEST_SKIP() << "no python3";
    // The script walks spreads, layers and items, needs exactly one item with the given id, and
    // checks its class, bounds and story text, "\r" included, exiting 0 only when all match.
    doctest::WriteFile(folder / "check.py", R"py(import json, sys
doc = json.load(open(sys.argv[1], encoding="utf-8"))
items = [i for s in doc["spreads"] for l in s["layers"] for i in l.get("items", [])]
frame = [i for i in items if i["id"] == int(sys.argv[2])]
ok = len(frame) == 1 and frame[0]["class"] == "text" and frame[0]["bounds"] == [36, 40, 300, 120] \
    and frame[0]["story"]["text"] == "Zo\u00eb \u00abName\u00bb\r1 Mill Road"
sys.exit(0 if ok else 1)
)py");
    // The script, the saved file and the frame's UID are passed as three arguments; exit status 0
    // means the reader agreed.
    const std::string check = "python3 '" + (folder / "check.py") + "' '" + path + "' " + std::to_string(frame.Get());
    EXPECT_EQ(std::system(check.c_str()), 0);
}

// Inside an abortable sequence, creates a frame, notes the UIDs of frame, column and story, then
// rolls back; all three must be gone and the document text equal to the snapshot.
TEST_F(TextFrameCommandTest, ARollBackTakesFrameColumnAndStoryAway) {
    const std::string before = t_.Host().DocumentText(doc_);
    host::ICommandSequence* sequence = host::CmdUtils::BeginAbortableCmdSeq();
    ASSERT_NE(sequence, nullptr);
    const UID frame = Create(host::UIDRef(db_, kFrontLayer), kBounds, kText);
    ASSERT_TRUE(frame.IsValid());
    auto frameData = Query<host::IGraphicFrameData>(db_, frame, host::IID_IGRAPHICFRAMEDATA);
    // The column is the frame's text content.
    const UID column = frameData->GetTextContentUID();
    InterfacePtr<host::ITextModel> model(Query<host::ITextColumn>(db_, column, host::IID_ITEXTCOLUMN)->QueryTextModel());
    ASSERT_TRUE(model);
    // The story's UID is read from the text model's persistent-object interface.
    InterfacePtr<host::IPersistentObject> storyObject(model.get(), host::IID_IPERSISTENTOBJECT);
    ASSERT_TRUE(storyObject);
    const UID story = storyObject->GetUID();

    // Rolling back comes first; ending the sequence afterwards must still succeed.
    EXPECT_EQ(host::CmdUtils::RollBackCommandSequence(sequence), host::kSuccess);
    EXPECT_EQ(host::CmdUtils::EndCommandSequence(sequence), host::kSuccess);
    for (UID gone : {frame, column, story}) EXPECT_FALSE(db_->IsValidUID(gone)) << gone.Get();
    EXPECT_EQ(LayerItems(), (std::vector<UID>{UID{50}}));
    EXPECT_EQ(t_.Host().DocumentText(doc_), before);
}

}  // namespace
