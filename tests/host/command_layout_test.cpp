// The host's layout commands, each on a small document.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "document_test_support.h"
#include "export_test_support.h"
#include "host/cmd_utils.h"
#include "host/command_data.h"
#include "host/document.h"
#include "host/geometry.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/layer.h"
#include "host/link_manager.h"
#include "host/page_item.h"
#include "host/page_item_utils.h"
#include "host/page_list.h"
#include "host/script_args.h"
#include "host/spread.h"
#include "host/text_model.h"
#include "support/temp_folder.h"

namespace {

using doctest::Query;
using host::InterfacePtr;
using host::UID;

// Back: frames 40, 41, 42 (back to front); Front: frame 50 and group 51 of
// frames 52 and 53 (53 holds a placed file).
const std::string kItems = R"([{"id": 50, "class": "frame", "bounds": [10, 10, 60, 60]},
    {"id": 51, "class": "group", "items": [{"id": 52, "class": "frame", "bounds": [100, 10, 150, 60]},
        {"id": 53, "class": "frame", "bounds": [200, 10, 250, 60],
         "content": {"id": 54, "class": "placed", "bounds": [200, 10, 250, 60], "link": {"id": 55, "file": "/art/a.eps"}}}]}])";
// The fixture splices this into the document's first empty item list, giving the back layer three
// frames of growing size.
const std::string kBackItems = R"("items": [{"id": 40, "class": "frame", "bounds": [0, 0, 5, 5]},
    {"id": 41, "class": "frame", "bounds": [0, 0, 6, 6]}, {"id": 42, "class": "frame", "bounds": [0, 0, 7, 7]}])";

// Each test gets a fresh copy of the same document, so one test's changes never reach another; the
// tests look at layer item lists 30 (back) and 31 (front) and at spread 20.
class LayoutCommandTest : public ::testing::Test {
protected:
    LayoutCommandTest() {
        std::string text = doctest::SimpleDocument(kItems, 2);
        // The pattern is 11 characters long and only its first occurrence is replaced; if it were
        // not found, std::string::replace would throw std::out_of_range, since npos lies past the
        // end.
        text.replace(text.find("\"items\": []"), 11, kBackItems);
        doc_ = t_.New(text);
        db_ = doc_.GetDataBase();
    }
    // Creates the command for cls, gives it the items in the order given, lets setup fill its data
    // interfaces, then processes it; returns -1 only when no command could be created.
    host::ErrorCode Run(host::ClassID cls, std::vector<UID> items, const std::function<void(host::ICommand*)>& setup = {}) {
        InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(cls));
        if (!command) return -1;
        host::UIDList list(db_);
        for (UID uid : items) list.Append(uid);
        command->SetItemList(list);
        if (setup) setup(command.get());
        const host::ErrorCode result = host::CmdUtils::ProcessCommand(command.get());
        // After processing, the command's item list holds what it made (the new layer, spread or
        // frame). So made_ is replaced by every call, failing ones included, and must be read
        // before the next Run.
        made_ = *command->GetItemList();
        return result;
    }
    // Returns the children in hierarchy order, back to front for a layer; an item without a
    // hierarchy interface yields an empty list.
    std::vector<UID> Children(UID uid) {
        auto h = Query<host::IHierarchy>(db_, uid, host::IID_IHIERARCHY);
        std::vector<UID> out;
        for (int32_t i = 0; h && i < h->GetChildCount(); ++i) out.push_back(h->GetChildUID(i));
        return out;
    }
    // Gives the command's data interface for iid; setup callbacks use it to fill a command before
    // Run processes it.
    template <class I>
    InterfacePtr<I> Data(host::ICommand* command, host::PMIID iid) {
        return InterfacePtr<I>(command, iid);
    }

    doctest::DocumentHostTest t_;
    host::UIDRef doc_;
    // Database of the document under test; Run and Children build their lists and queries on it,
    // and DuplicateSpreadKeepsEachPagesSetUp points it at another document.
    host::IDataBase* db_ = nullptr;
    host::UIDList made_;
};

// The fixture has two layers, so the new one becomes the third, at index 2, and spread 20 gets a
// third spread layer that is tied to it and visible.
TEST_F(LayoutCommandTest, NewLayerComesInFrontWithASpreadLayerOnEverySpread) {
    ASSERT_EQ(Run(host::kNewLayerCmdBoss, {}, [&](host::ICommand* c) {
                  const host::PMString name("_Tallowgrain_");
                  Data<host::INewLayerCmdData>(c, host::IID_INEWLAYERCMDDATA)
                      ->Set(doc_, &name, true, false, true, false, false, true, true);
              }),
              host::kSuccess);
    ASSERT_EQ(made_.Length(), 1);
    InterfacePtr<host::ILayerList> layers(doc_, host::IID_ILAYERLIST);
    EXPECT_EQ(layers->GetCount(), 3);
    EXPECT_EQ(layers->GetNthLayerUID(2), made_.At(0));
    auto spread = Query<host::ISpread>(db_, UID{20}, host::IID_ISPREAD);
    ASSERT_EQ(spread->GetNumLayers(), 3);
    auto spreadLayer = Query<host::ISpreadLayer>(db_, spread->GetSpreadLayerUID(2), host::IID_ISPREADLAYER);
    EXPECT_EQ(spreadLayer->GetDocLayerUID(), made_.At(0));
    EXPECT_TRUE(spreadLayer->IsVisible());
}

// The back list starts as 40, 41, 42, and the items are added in front in the order listed. So 51
// comes over from the front layer, and 40 leaves the back of its own list to land last: 41, 42,
// 51, 40.
TEST_F(LayoutCommandTest, MoveToLayerPutsTheItemsInFrontOnTheTargetLayer) {
    ASSERT_EQ(Run(host::kMoveToLayerCmdBoss, {UID{51}, UID{40}},
                  [&](host::ICommand* c) {
                      Data<host::IUIDData>(c, host::IID_IUIDDATA)->Set(host::UIDRef(db_, UID{10}));
                  }),
              host::kSuccess);
    EXPECT_EQ(Children(UID{30}), (std::vector<UID>{UID{41}, UID{42}, UID{51}, UID{40}}));
    EXPECT_EQ(Children(UID{31}), (std::vector<UID>{UID{50}}));
}

// From 40, 41, 42, frame 42 goes one step back to give 40, 42, 41. Frame 40 is already at the
// back, so the command returns 1, sets the global error code to 1 and leaves the order unchanged.
TEST_F(LayoutCommandTest, SendBackwardMovesOneStepAndFailsAtTheBack) {
    EXPECT_EQ(Run(host::kSendBackwardCmdBoss, {UID{42}}), host::kSuccess);
    EXPECT_EQ(Children(UID{30}), (std::vector<UID>{UID{40}, UID{42}, UID{41}}));
    EXPECT_EQ(Run(host::kSendBackwardCmdBoss, {UID{40}}), 1);
    EXPECT_EQ(host::ErrorUtils::PMGetGlobalErrorCode(), 1);
    EXPECT_EQ(Children(UID{30}), (std::vector<UID>{UID{40}, UID{42}, UID{41}}));
}

// Sending back is journalled as the move itself, not as a copy of the
// layer's list; whatever else a sequence does to the same layer before or
// after, rolling it back gives the layer's order as it was.
TEST_F(LayoutCommandTest, RollingBackUndoesSendBackwardAmongOtherChangesOfTheLayer) {
    // Step results are ignored except in the failing-step case, where the failure itself is
    // checked.
    const auto sendBack = [&](UID item) { return Run(host::kSendBackwardCmdBoss, {item}); };
    const auto remove = [&](UID item) { return Run(host::kDeleteCmdBoss, {item}); };
    struct Case {
        const char* name;
        std::function<void()> steps;
        std::vector<UID> during;  // the Back layer before the roll-back
    };
    // Traced from 40, 41, 42: two steps of 42 give 40, 42, 41 and then 42, 40, 41. Removing 40
    // first gives 41, 42, and the step then gives 42, 41. In the nested roll-back case, the inner
    // roll-back alone undoes the removal and the step of 41, leaving 40, 42, 41 from the outer
    // step.
    const std::vector<Case> cases = {
        {"steps only", [&] { sendBack(UID{42}); sendBack(UID{42}); }, {UID{42}, UID{40}, UID{41}}},
        {"steps, then a delete on the layer", [&] { sendBack(UID{42}); remove(UID{41}); }, {UID{40}, UID{42}}},
        {"a delete, then steps", [&] { remove(UID{40}); sendBack(UID{42}); }, {UID{42}, UID{41}}},
        {"steps around a failing step",
         [&] {
             // 41 goes to the back, giving 41, 40, 42, so the next step of 41 fails and changes
             // nothing; 42 then steps back to give 41, 42, 40.
             sendBack(UID{41});
             EXPECT_EQ(sendBack(UID{41}), 1);
             sendBack(UID{42});
         },
         {UID{41}, UID{42}, UID{40}}},
        {"steps in a nested sequence that ends, then a delete",
         [&] {
             host::ICommandSequence* inner = host::CmdUtils::BeginCommandSequence();
             sendBack(UID{42});
             sendBack(UID{41});
             // Ending the inner sequence leaves its steps inside the outer one, so the outer
             // roll-back must undo them together with the delete that follows.
             host::CmdUtils::EndCommandSequence(inner);
             remove(UID{40});
         },
         {UID{41}, UID{42}}},
        {"steps in a nested sequence rolled back by itself",
         [&] {
             sendBack(UID{42});
             host::ICommandSequence* inner = host::CmdUtils::BeginAbortableCmdSeq();
             remove(UID{40});
             sendBack(UID{41});
             // The inner roll-back undoes only what happened since the inner sequence began, not
             // the step before it.
             host::CmdUtils::RollBackCommandSequence(inner);
             host::CmdUtils::EndCommandSequence(inner);
         },
         {UID{40}, UID{42}, UID{41}}},
    };
    // All cases share one fixture document, so each roll-back must restore it exactly; a case left
    // half undone would change the starting order of the cases after it and fail this text
    // comparison.
    const std::string before = t_.Host().DocumentText(doc_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each sequence is rolled back before it is ended, and every test here keeps that order.
        host::ICommandSequence* sequence = host::CmdUtils::BeginAbortableCmdSeq();
        c.steps();
        EXPECT_EQ(Children(UID{30}), c.during);
        host::CmdUtils::RollBackCommandSequence(sequence);
        host::CmdUtils::EndCommandSequence(sequence);
        EXPECT_EQ(t_.Host().DocumentText(doc_), before);
    }
}

// Group 51 leaves the front layer with everything under it: members 52 and 53, 53's placed content
// 54 and its link 55. The document held only that link, so the link count drops to zero.
TEST_F(LayoutCommandTest, DeletingAGroupTakesItsMembersContentAndLinks) {
    ASSERT_EQ(Run(host::kDeleteCmdBoss, {UID{51}}), host::kSuccess);
    EXPECT_EQ(Children(UID{31}), (std::vector<UID>{UID{50}}));
    for (UID gone : {UID{51}, UID{52}, UID{53}, UID{54}, UID{55}}) EXPECT_FALSE(db_->IsValidUID(gone)) << gone.Get();
    InterfacePtr<host::ILinkManager> links(doc_, host::IID_ILINKMANAGER);
    EXPECT_EQ(links->GetLinkCount(), 0);
    // The items command deletes several items at once, leaving 42 alone on the back layer.
    EXPECT_EQ(Run(host::kDeleteItemsCmdBoss, {UID{40}, UID{41}}), host::kSuccess);
    EXPECT_EQ(Children(UID{30}), (std::vector<UID>{UID{42}}));
}

// The new spread becomes the second, and the total reaches four pages. Its second page lies just
// to the right of its first, spanning 612 to 1224 across and 0 to 792 down.
TEST_F(LayoutCommandTest, NewSpreadBecomesTheLastWithItsMaster) {
    ASSERT_EQ(Run(host::kNewSpreadCmdBoss, {}, [&](host::ICommand* c) {
                  Data<host::INewSpreadCmdData>(c, host::IID_INEWSPREADCMDDATA)
                      ->Set(doc_, 1, -1, false, 2, 0, 0, 0, 612, 792);
                  Data<host::IIntData>(c, host::IID_INEWSPREADMASTERDATA)->Set(-1);
              }),
              host::kSuccess);
    InterfacePtr<host::ISpreadList> spreads(doc_, host::IID_ISPREADLIST);
    ASSERT_EQ(spreads->GetSpreadCount(), 2);
    EXPECT_EQ(spreads->GetNthSpreadUID(1), made_.At(0));
    InterfacePtr<host::IPageList> pages(doc_, host::IID_IPAGELIST);
    EXPECT_EQ(pages->GetPageCount(), 4);
    auto spread = Query<host::ISpread>(db_, made_.At(0), host::IID_ISPREAD);
    // The new spread gets one spread layer for each of the document's two layers.
    EXPECT_EQ(spread->GetNumLayers(), 2);
    auto layout = InterfacePtr<host::ILayoutUtils>(
        static_cast<host::ILayoutUtils*>(host::UtilsBoss::QueryUtils(host::IID_ILAYOUTUTILS)));
    EXPECT_EQ(layout->GetPageBounds(host::UIDRef(db_, spread->GetNthPageUID(1)), host::PMMatrix{}, 1),
              (host::PMRect{612, 0, 1224, 792}));
}

// Spread 20 is the document's only ordinary spread, so deleting it returns 1 and the count stays
// at one.
TEST_F(LayoutCommandTest, DeleteSpreadKeepsTheLastOrdinarySpread) {
    EXPECT_EQ(Run(host::kDeleteSpreadCmdBoss, {UID{20}}), 1);
    InterfacePtr<host::ISpreadList> spreads(doc_, host::IID_ISPREADLIST);
    EXPECT_EQ(spreads->GetSpreadCount(), 1);
}

TEST_F(LayoutCommandTest, ItemStateGraphicAttributesFramesAndPlacedFiles) {
    ASSERT_EQ(Run(host::kSetItemStateCmdBoss, {UID{50}},
                  [&](host::ICommand* c) { Data<host::IBoolData>(c, host::IID_IBOOLDATA)->Set(true); }),
              host::kSuccess);
    // The true given to the state command reads back as state 1.
    EXPECT_EQ(Query<host::IItemState>(db_, UID{50}, host::IID_IITEMSTATE)->GetState(0, 0), 1);

    InterfacePtr<host::IDocument> document(doc_, host::IID_IDOCUMENT);
    InterfacePtr<host::ISwatchList> swatches(document->GetDocWorkSpace(), host::IID_ISWATCHLIST);
    // The swatch is looked up by name in the document's workspace; the test stops if it is
    // missing, because an invalid UID would make the attribute checks meaningless.
    const UID none = swatches->FindSwatch(host::PMString("None"));
    ASSERT_TRUE(none.IsValid());
    ASSERT_EQ(Run(host::kApplyGraphicAttrCmdBoss, {UID{50}},
                  [&](host::ICommand* c) {
                      auto data = Data<host::IGraphicAttrCmdData>(c, host::IID_IGRAPHICATTRCMDDATA);
                      data->SetFillSwatch(none);
                      data->SetStrokeSwatch(none);
                      data->SetStrokeWeight(0);
                  }),
              host::kSuccess);
    auto style = Query<host::IGraphicStyle>(db_, UID{50}, host::IID_IGRAPHICSTYLE);
    EXPECT_EQ(style->GetFillSwatch(), none);
    EXPECT_EQ(style->GetStrokeWeight(), 0);

    // The frame's rectangle reaches past the page on every side; it is still made, and it lands
    // frontmost, last among layer 31's children.
    ASSERT_EQ(Run(host::kCreateFrameCmdBoss, {},
                  [&](host::ICommand* c) {
                      Data<host::ICreateFrameCmdData>(c, host::IID_ICREATEFRAMECMDDATA)
                          ->Set(host::UIDRef(db_, UID{31}), host::PMRect{-9, -9, 621, 801});
                  }),
              host::kSuccess);
    EXPECT_EQ(Children(UID{31}).back(), made_.At(0));

    // Placing a file with an empty item list makes a new frame, returned in made_. It holds one
    // placed content item with exactly one link, and that link's name is the placed path.
    ASSERT_EQ(Run(host::kPlaceFileCmdBoss, {},
                  [&](host::ICommand* c) {
                      Data<host::IPlaceFileCmdData>(c, host::IID_IPLACEFILECMDDATA)
                          ->Set(host::IDFile("/runs/vdp_Test_0001.eps"), host::UIDRef(db_, UID{31}),
                                host::PMRect{0, 0, 612, 792}, 1);
                  }),
              host::kSuccess);
    const std::vector<UID> content = Children(made_.At(0));
    ASSERT_EQ(content.size(), 1u);
    EXPECT_EQ(db_->GetClass(content[0]), host::kPlacedContentBoss);
    InterfacePtr<host::ILinkManager> links(doc_, host::IID_ILINKMANAGER);
    host::UIDList found;
    links->QueryLinksByObjectUID(content[0], &found);
    ASSERT_EQ(found.Length(), 1);
    InterfacePtr<host::ILinkResource> resource(links->QueryResourceByUID(found.At(0)));
    EXPECT_EQ(resource->GetName(1).GetUTF8String(), "/runs/vdp_Test_0001.eps");
}

// Link 55 can be relinked, but its frame 53 cannot. Relinking to a folder URI with a trailing
// slash keeps the link's file name, a.eps, inside that folder.
TEST_F(LayoutCommandTest, RelinkPointsALinkIntoAFolder) {
    auto linkUtils = InterfacePtr<host::ILinkUtils>(
        static_cast<host::ILinkUtils*>(host::UtilsBoss::QueryUtils(host::IID_ILINKUTILS)));
    auto uriUtils = InterfacePtr<host::IURIUtils>(
        static_cast<host::IURIUtils*>(host::UtilsBoss::QueryUtils(host::IID_IURIUTILS)));
    ASSERT_TRUE(linkUtils && uriUtils);
    EXPECT_TRUE(linkUtils->CanBeRelinked(host::UIDRef(db_, UID{55})));
    EXPECT_FALSE(linkUtils->CanBeRelinked(host::UIDRef(db_, UID{53})));
    host::URI uri;
    ASSERT_TRUE(uriUtils->IDFileToURI(host::IDFile("/tmp/TempFiles/"), &uri));
    EXPECT_EQ(uri.text, "file:///tmp/TempFiles/");
    EXPECT_EQ(linkUtils->RelinkLinks(host::UIDList(host::UIDRef(db_, UID{55})), uri, 0), host::kSuccess);
    InterfacePtr<host::ILinkManager> links(doc_, host::IID_ILINKMANAGER);
    InterfacePtr<host::ILinkResource> resource(links->QueryResourceByUID(UID{55}));
    EXPECT_EQ(resource->GetName(1).GetUTF8String(), "/tmp/TempFiles/a.eps");
}

// Whether the new path is a folder is looked at on disk: a folder named
// without its slash takes the link's file name too; a file, or a path to
// nothing, is the link's path as it stands.
TEST_F(LayoutCommandTest, RelinkLooksAtWhatThePathNames) {
    auto linkUtils = InterfacePtr<host::ILinkUtils>(
        static_cast<host::ILinkUtils*>(host::UtilsBoss::QueryUtils(host::IID_ILINKUTILS)));
    ASSERT_TRUE(linkUtils);
    // A folder of this run's own: test runs of other builds share the system's temporary folder.
    const vdptest::TempFolder temporary;
    const std::filesystem::path folder = std::filesystem::path(temporary.path()) / "relink_folder";
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "b.eps").string();
    // The file must exist on disk so that the second case is seen as a file rather than as a path
    // to nothing.
    std::ofstream(file) << "%!PS";
    struct Case {
        std::string target;
        std::string linked;
    };
    // Expected names: the folder named without its slash gets the link's file name a.eps appended,
    // while the file and the missing path are taken unchanged.
    const Case cases[] = {
        {folder.string(), (folder / "a.eps").string()},
        {file, file},
        {(folder / "missing.eps").string(), (folder / "missing.eps").string()},
    };
    InterfacePtr<host::ILinkManager> links(doc_, host::IID_ILINKMANAGER);
    // Each case must start from a link named a.eps, so the loop relinks back after each check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(linkUtils->RelinkLinks(host::UIDList(host::UIDRef(db_, UID{55})), host::URI{"file://" + c.target}, 0),
                  host::kSuccess);
        InterfacePtr<host::ILinkResource> resource(links->QueryResourceByUID(UID{55}));
        EXPECT_EQ(resource->GetName(1).GetUTF8String(), c.linked);
        // Back to the file name the folder case takes.
        ASSERT_EQ(linkUtils->RelinkLinks(host::UIDList(host::UIDRef(db_, UID{55})), host::URI{"file:///x/a.eps"}, 0),
                  host::kSuccess);
    }
    // Removes the folder and the file made inside it.
    std::filesystem::remove_all(folder);
}

// A picture the export cannot draw (here a JPEG whose scan names a
// component its frame lacks) is refused as an import refuses it: the place
// fails and leaves the frame empty; the relink fails, and its link names the
// file all the same, so that the placeholder prints rather than the picture
// it had. A sound picture is placed and relinked.
TEST_F(LayoutCommandTest, PlacingOrRelinkingAPictureThatCannotBeDrawnFails) {
    const vdptest::TempFolder temporary;
    const std::string good = temporary / "good.jpg", damaged = temporary / "damaged.jpg";
    exporttest::WriteGreenJPEG(good);
    std::string bytes = exporttest::ReadText(good);
    // The damaged copy differs from the good one in this one byte only, so any failure comes from
    // it.
    bytes[bytes.find("\xFF\xDA") + 5] = '\x0C';  // the scan's first component
    doctest::WriteFile(damaged, bytes);
    auto linkUtils = InterfacePtr<host::ILinkUtils>(
        static_cast<host::ILinkUtils*>(host::UtilsBoss::QueryUtils(host::IID_ILINKUTILS)));
    InterfacePtr<host::ILinkManager> links(doc_, host::IID_ILINKMANAGER);
    ASSERT_TRUE(linkUtils && links);
    // The damaged file comes first: its failed place must leave frame 50 empty, and the good file
    // is then placed into that same empty frame, giving it one child.
    for (const auto& [file, works] : {std::pair{damaged, false}, std::pair{good, true}}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(linkUtils->RelinkLinks(host::UIDList(host::UIDRef(db_, UID{55})), host::URI{"file://" + file}, 0),
                  works ? host::kSuccess : host::kFailure);
        InterfacePtr<host::ILinkResource> resource(links->QueryResourceByUID(UID{55}));
        // Even after a failed relink, the link names the new file.
        EXPECT_EQ(resource->GetName(1).GetUTF8String(), file);
        EXPECT_EQ(Run(host::kPlaceFileCmdBoss, {},
                      [&](host::ICommand* c) {
                          Data<host::IPlaceFileCmdData>(c, host::IID_IPLACEFILECMDDATA)
                              ->Set(host::IDFile(file), host::UIDRef(db_, UID{50}), host::PMRect{10, 10, 60, 60}, 1);
                      }),
                  works ? host::kSuccess : host::kFailure);
        EXPECT_EQ(Children(UID{50}).size(), works ? 1u : 0u);
    }
}

// A file's URI names its absolute path as written (no clean-up of "..", a
// trailing slash kept); a relative path is taken from the working folder.
TEST_F(LayoutCommandTest, AFilesURINamesItsAbsolutePath) {
    auto uriUtils = InterfacePtr<host::IURIUtils>(
        static_cast<host::IURIUtils*>(host::UtilsBoss::QueryUtils(host::IID_IURIUTILS)));
    ASSERT_TRUE(uriUtils);
    // The expected URI for a relative path is built from the working folder at run time, so the
    // case holds wherever the test is started.
    const std::string cwd = std::filesystem::current_path().string();
    const struct {
        std::string path, uri;
    } cases[] = {
        {"/data/photos/p1.jpg", "file:///data/photos/p1.jpg"},
        {"/data/../photos//p1.jpg", "file:///data/../photos//p1.jpg"},
        {"/tmp/TempFiles/", "file:///tmp/TempFiles/"},
        {"photos/p1.jpg", "file://" + cwd + "/photos/p1.jpg"},
    };
    for (const auto& c : cases) {
        host::URI uri;
        ASSERT_TRUE(uriUtils->IDFileToURI(host::IDFile(c.path), &uri)) << c.path;
        EXPECT_EQ(uri.text, c.uri) << c.path;
    }
    host::URI none;
    // An empty path gives no URI, and the call returns false.
    EXPECT_FALSE(uriUtils->IDFileToURI(host::IDFile(""), &none));
}

// A spread duplicated as a page duplication makes it: at the document's end,
// each page with its own size and place, its master, master page and
// overridden master items, and the items (an override's copy among them)
// at their places; taking the command back leaves the document as it was.
TEST_F(LayoutCommandTest, DuplicateSpreadKeepsEachPagesSetUp) {
    // This test uses its own document: a two-page master with one item, and a spread whose first
    // page uses master page 1 and overrides master item 24 with frame 34.
    const host::UIDRef doc = t_.New(R"({"format": "vdphost document", "version": 1, "pageSize": [200, 200],
        "layers": [{"id": 10, "name": "L"}],
        "masterSpreads": [{"id": 20, "name": "M", "pages": [{"id": 21, "bounds": [0, 0, 200, 200]},
            {"id": 22, "bounds": [200, 0, 400, 200]}], "layers": [{"id": 23, "layer": "L", "items": [
            {"id": 24, "class": "frame", "bounds": [220, 10, 260, 50]}]}]}],
        "spreads": [{"id": 30, "pages": [{"id": 31, "bounds": [0, 0, 120, 150], "master": "M", "masterPage": 1,
            "overridden": [24]}, {"id": 32, "bounds": [120, 0, 300, 90]}],
            "layers": [{"id": 33, "layer": "L", "items": [
            {"id": 34, "class": "frame", "bounds": [30, 10, 70, 50], "masterItem": 24}]}]}]})");
    // Run and Children read db_, so it is pointed at this document's database; doc_ still names
    // the fixture's document.
    db_ = doc.GetDataBase();
    const std::string before = t_.Host().DocumentText(doc);
    // The whole duplication runs in an abortable sequence, so the roll-back at the end can be
    // checked against the text saved before.
    host::ICommandSequence* sequence = host::CmdUtils::BeginAbortableCmdSeq();
    ASSERT_EQ(Run(host::kDuplicateSpreadCmdBoss, {UID{30}}), host::kSuccess);
    ASSERT_EQ(made_.Length(), 1);
    const UID spread = made_.At(0);
    auto spreads = Query<host::ISpreadList>(db_, doc.GetUID(), host::IID_ISPREADLIST);
    ASSERT_EQ(spreads->GetSpreadCount(), 2);
    EXPECT_EQ(spreads->GetNthSpreadUID(1), spread);
    auto copy = Query<host::ISpread>(db_, spread, host::IID_ISPREAD);
    ASSERT_EQ(copy->GetNumPages(), 2);
    auto layout = InterfacePtr<host::ILayoutUtils>(
        static_cast<host::ILayoutUtils*>(host::UtilsBoss::QueryUtils(host::IID_ILAYOUTUTILS)));
    auto masterUtils = InterfacePtr<host::IMasterPageUtils>(
        static_cast<host::IMasterPageUtils*>(host::UtilsBoss::QueryUtils(host::IID_IMASTERPAGEUTILS)));
    const host::UIDRef first(db_, copy->GetNthPageUID(0)), second(db_, copy->GetNthPageUID(1));
    // Each page keeps its own bounds rather than the 200 by 200 page size: 120 by 150 at the
    // origin, and 180 by 90 to its right.
    EXPECT_EQ(layout->GetPageBounds(first, host::PMMatrix{}, 1), host::PMRect(0, 0, 120, 150));
    EXPECT_EQ(layout->GetPageBounds(second, host::PMMatrix{}, 1), host::PMRect(120, 0, 300, 90));
    auto master = Query<host::IMasterPage>(db_, first.GetUID(), host::IID_IMASTERPAGE);
    EXPECT_EQ(master->GetMasterSpreadUID(), UID{20});
    EXPECT_EQ(master->GetMasterPageIndex(), 1);
    // The second page had no master, and its copy has none either.
    EXPECT_FALSE(Query<host::IMasterPage>(db_, second.GetUID(), host::IID_IMASTERPAGE)->GetMasterSpreadUID().IsValid());
    // Master item 24 stays hidden on the copied first page, as it is on the page it was copied
    // from.
    EXPECT_NE(masterUtils->IsMasterItemHidden(host::UIDRef(db_, UID{24}), first), 0) << "the override stays";
    const std::vector<UID> layers = Children(spread);
    ASSERT_EQ(layers.size(), 1u);
    ASSERT_EQ(Children(layers[0]).size(), 1u);
    const UID item = Children(layers[0])[0];
    // The copy is a new item with the same bounds as frame 34.
    EXPECT_NE(item, UID{34});
    EXPECT_EQ(Query<host::IGeometry>(db_, item, host::IID_IGEOMETRY)->GetPathBoundingBox(),
              Query<host::IGeometry>(db_, UID{34}, host::IID_IGEOMETRY)->GetPathBoundingBox());
    host::CmdUtils::RollBackCommandSequence(sequence);
    host::CmdUtils::EndCommandSequence(sequence);
    EXPECT_EQ(t_.Host().DocumentText(doc), before);
    // Only a document's own spread can be duplicated.
    EXPECT_NE(Run(host::kDuplicateSpreadCmdBoss, {UID{20}}), host::kSuccess);
    // An empty item list is refused too.
    EXPECT_NE(Run(host::kDuplicateSpreadCmdBoss, {}), host::kSuccess);
}

// A new spread, second in the document, receives copies of the five items on spread 20: 40, 41,
// 42, 50 and group 51.
TEST_F(LayoutCommandTest, DuplicateCopiesEveryItemWholeOntoAnotherSpread) {
    ASSERT_EQ(Run(host::kNewSpreadCmdBoss, {},
                  [&](host::ICommand* c) {
                      Data<host::INewSpreadCmdData>(c, host::IID_INEWSPREADCMDDATA)
                          ->Set(doc_, 1, -1, false, 2, 0, 0, 0, 0, 0);
                  }),
              host::kSuccess);
    const UID spread = made_.At(0);
    ASSERT_EQ(Run(host::kDuplicateSpreadItemsCmdBoss, {},
                  [&](host::ICommand* c) {
                      Data<host::ISpreadPairData>(c, host::IID_ISPREADPAIRDATA)
                          ->Set(host::UIDRef(db_, UID{20}), host::UIDRef(db_, spread));
                  }),
              host::kSuccess);
    // The copies, back to front: three on the back layer, then the frame and
    // the group in front, each on its own layer of the new spread.
    ASSERT_EQ(made_.Length(), 5);
    const std::vector<UID> layers = Children(spread);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(Children(layers[0]), (std::vector<UID>{made_.At(0), made_.At(1), made_.At(2)}));
    EXPECT_EQ(Children(layers[1]), (std::vector<UID>{made_.At(3), made_.At(4)}));
    // The back layer of spread 20 still holds its three originals.
    EXPECT_EQ(Children(UID{30}).size(), 3u) << "the originals stay";
    const std::vector<UID> members = Children(made_.At(4));
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(db_->GetClass(made_.At(4)), host::kGroupItemBoss);
    // The group's second member is a new copy of frame 53, not 53 itself; it has its own placed
    // content and its own link, which names the same file.
    EXPECT_NE(members[1], UID{53});
    const std::vector<UID> content = Children(members[1]);
    ASSERT_EQ(content.size(), 1u);
    InterfacePtr<host::ILinkManager> links(doc_, host::IID_ILINKMANAGER);
    host::UIDList found;
    links->QueryLinksByObjectUID(content[0], &found);
    ASSERT_EQ(found.Length(), 1);
    EXPECT_NE(found.At(0), UID{55}) << "a link of its own";
    InterfacePtr<host::ILinkResource> resource(links->QueryResourceByUID(found.At(0)));
    EXPECT_EQ(resource->GetName(1).GetUTF8String(), "/art/a.eps");
}

// A story's new text keeps one anchor for each inline frame it holds.
TEST(StoryCommandTest, ReplacingATextKeepsTheInlineFramesAnchored) {
    doctest::DocumentHostTest t;
    // Story 62 holds one U+FFFC that anchors inline 63, whose frame is 64; the tests reach the
    // text through column 61.
    const host::UIDRef doc = t.New(doctest::SimpleDocument(
        R"([{"id": 60, "class": "text", "bounds": [0, 0, 200, 50], "column": 61,
             "story": {"id": 62, "text": "A \uFFFC B", "inlines": [{"id": 63, "frame":
                 {"id": 64, "class": "frame", "bounds": [0, 0, 5, 5]}}]}}])"));
    host::IDataBase* db = doc.GetDataBase();
    // Replaces the whole text of the story behind column 61 and returns the command's result.
    const auto replace = [&](const std::u16string& text) {
        InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kReplaceStoryTextCmdBoss));
        InterfacePtr<host::IReplaceStoryTextCmdData>(command.get(), host::IID_IREPLACESTORYTEXTCMDDATA)->Set(text);
        command->SetItemList(host::UIDList(host::UIDRef(db, UID{61})));
        return host::CmdUtils::ProcessCommand(command.get());
    };
    const auto story = [&] {
        InterfacePtr<host::ITextColumn> column(host::UIDRef(db, UID{61}), host::IID_ITEXTCOLUMN);
        InterfacePtr<host::ITextModel> model(column->QueryTextModel());
        // Reads from the start to one short of the total length, which leaves out the model's last
        // character.
        return model->GetText(0, model->TotalLength() - 1);
    };
    // A new text must hold as many U+FFFC as the story has inline frames, here one; a text with
    // none or with two is refused, and the story keeps its text.
    EXPECT_NE(replace(u"no anchor"), host::kSuccess);
    EXPECT_NE(replace(u"two \uFFFC\uFFFC"), host::kSuccess);
    EXPECT_EQ(story(), u"A \uFFFC B");
    EXPECT_EQ(replace(u"Dear \uFFFC Ann"), host::kSuccess);
    EXPECT_EQ(story(), u"Dear \uFFFC Ann");
    EXPECT_TRUE(db->IsValidUID(UID{64})) << "the inline frame stays";
    // A roll-back gives the story back the text it had, after one new text
    // or several, and its inline frame stays anchored in it.
    for (const int replacements : {1, 2, 3}) {
        // Each pass starts from "Dear U+FFFC Ann". The i-th replacement has i+1 x's, so with three
        // replacements the story reads "Text xxx" and its anchor before the roll-back.
        host::ICommandSequence* sequence = host::CmdUtils::BeginAbortableCmdSeq();
        for (int i = 0; i < replacements; ++i)
            EXPECT_EQ(replace(u"Text " + std::u16string(static_cast<size_t>(i + 1), u'x') + u" \uFFFC"),
                      host::kSuccess);
        EXPECT_EQ(story(), u"Text " + std::u16string(static_cast<size_t>(replacements), u'x') + u" \uFFFC");
        host::CmdUtils::RollBackCommandSequence(sequence);
        host::CmdUtils::EndCommandSequence(sequence);
        EXPECT_EQ(story(), u"Dear \uFFFC Ann") << replacements;
        // After the roll-back the story still has one inline frame, so a text with two anchors is
        // still refused.
        EXPECT_EQ(replace(u"two \uFFFC\uFFFC"), host::kFailure) << "still one inline frame: " << replacements;
        EXPECT_EQ(story(), u"Dear \uFFFC Ann") << replacements;
    }
}

// Works on the example document letter.json; every UID used below is taken from that file.
TEST(MasterCommandTest, ApplyOverrideAndCarryItemsBackToTheMaster) {
    vdptest::TestHost h({});
    const host::UIDRef doc = h->OpenDocument(doctest::ExamplePath("letter.json"));
    host::IDataBase* db = doc.GetDataBase();
    // Works like the fixture's Run, but without checking that the command was made.
    const auto run = [&](host::ClassID cls, host::UIDList items, const std::function<void(host::ICommand*)>& setup) {
        InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(cls));
        command->SetItemList(items);
        if (setup) setup(command.get());
        return host::CmdUtils::ProcessCommand(command.get());
    };
    // Page 2 overrides its master items: copies land on its own layers, and
    // the master items no longer show there.
    auto masters = InterfacePtr<host::IMasterPageUtils>(
        static_cast<host::IMasterPageUtils*>(host::UtilsBoss::QueryUtils(host::IID_IMASTERPAGEUTILS)));
    const host::UIDList page2{host::UIDRef(db, UID{61})};
    // With 13 as the last argument no command comes back, while with 14 one does.
    EXPECT_EQ(masters->CreateOverrideMasterItemsCmd(page2, 0, 13), nullptr);
    InterfacePtr<host::ICommand> override(masters->CreateOverrideMasterItemsCmd(page2, 0, 14));
    ASSERT_EQ(host::CmdUtils::ProcessCommand(override.get()), host::kSuccess);
    // Master item 30 is hidden on page 2, which overrode it, but still shows on page 41.
    EXPECT_NE(masters->IsMasterItemHidden(host::UIDRef(db, UID{30}), host::UIDRef(db, UID{61})), 0);
    EXPECT_EQ(masters->IsMasterItemHidden(host::UIDRef(db, UID{30}), host::UIDRef(db, UID{41})), 0);
    auto letterhead = Query<host::IHierarchy>(db, UID{62}, host::IID_IHIERARCHY);
    // The override's two copies sit in 62.
    ASSERT_EQ(letterhead->GetChildCount(), 2);

    // Without a master, page 2 keeps its copies; then they go back onto the
    // master spread.
    ASSERT_EQ(run(host::kApplyMasterCmdBoss, page2,
                  [&](host::ICommand* c) {
                      // The null master leaves page 2 without a master spread, which reads back as
                      // kInvalidUID.
                      InterfacePtr<host::IApplyMasterCmdData>(c, host::IID_IAPPLYMASTERCMDDATA)->Set(host::UIDRef::gNull, true);
                  }),
              host::kSuccess);
    EXPECT_EQ(Query<host::IMasterPage>(db, UID{61}, host::IID_IMASTERPAGE)->GetMasterSpreadUID(), host::kInvalidUID);
    ASSERT_EQ(run(host::kMoveSpreadItemsToMasterCmdBoss, {},
                  [&](host::ICommand* c) {
                      InterfacePtr<host::ISpreadPairData>(c, host::IID_ISPREADPAIRDATA)
                          ->Set(host::UIDRef(db, UID{60}), host::UIDRef(db, UID{20}));
                  }),
              host::kSuccess);
    // Moving spread 60's items to master 20 empties 62 and adds them to the master's item lists 22
    // and 23.
    EXPECT_EQ(letterhead->GetChildCount(), 0);
    EXPECT_EQ(Query<host::IHierarchy>(db, UID{22}, host::IID_IHIERARCHY)->GetChildCount(), 4);
    EXPECT_EQ(Query<host::IHierarchy>(db, UID{23}, host::IID_IHIERARCHY)->GetChildCount(), 1);
}

}  // namespace
