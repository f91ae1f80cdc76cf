// The host pieces a print-time optimiser calls around its exports, through
// the calls it makes, and the host options that withhold host classes and
// interfaces.
#include <gtest/gtest.h>

#include "export_test_support.h"
#include "host/cmd_utils.h"
#include "host/command_data.h"
#include "host/doc_upkeep.h"
#include "host/document.h"
#include "host/page_item.h"
#include "host/script_args.h"
#include "host/export_commands.h"
#include "host/output_prefs.h"
#include "host/session.h"

namespace {

using namespace exporttest;
using host::InterfacePtr;

// Wraps the session's workspace so the tests can query its preference interfaces.
InterfacePtr<host::IPMUnknown> Workspace() {
    return InterfacePtr<host::IPMUnknown>(host::GetExecutionContextSession()->QueryWorkspace());
}

// True at the first record whose category and text both match exactly; a substring does not count.
bool Traced(host::Host& h, const std::string& category, const std::string& text) {
    for (const host::TraceRecord& r : h.Trace())
        if (r.category == category && r.text == text) return true;
    return false;
}

TEST(OptimiserHostPiecesTest, Command2673SetsTheWorkspaceValueThat2620ReadsBack) {
    ExportFixture f;
    // The workspace value is queried before the command runs and held across it, so the change is
    // seen through an interface obtained beforehand.
    InterfacePtr<host::IIntData> value(Workspace().get(), host::IID_IPSMEMORYPREFS);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Get(), host::kDefaultPSMemoryKB);
    InterfacePtr<host::ICommand> cmd(host::CmdUtils::CreateCommand(host::kSetPSMemoryPrefsCmdBoss));
    InterfacePtr<host::IIntData> data(cmd.get(), host::IID_IPSMEMORYPREFS);
    ASSERT_TRUE(data);
    data->Set(999999);
    EXPECT_EQ(host::CmdUtils::ExecuteCommand(cmd.get()), host::kSuccess);
    EXPECT_EQ(value->Get(), 999999);
    // The trace text must match exactly, including the number.
    EXPECT_TRUE(Traced(f.Host(), "export", "PostScript memory allowance set to 999999"));
}

TEST(OptimiserHostPiecesTest, Command784Sets787WhichStartsAtOne) {
    ExportFixture f;
    InterfacePtr<host::IInt16Data> pref(Workspace().get(), host::IID_IDELETECONFIRMPREFS);
    ASSERT_TRUE(pref);
    EXPECT_EQ(pref->Get(), 1);
    InterfacePtr<host::ICommand> cmd(host::CmdUtils::CreateCommand(host::kSetDeleteConfirmPrefsCmdBoss));
    InterfacePtr<host::IInt16Data> data(cmd.get(), host::IID_IDELETECONFIRMCMDDATA);
    ASSERT_TRUE(data);
    data->Set(0);
    // ProcessCommand is used here where the previous test used ExecuteCommand; both must return
    // kSuccess.
    EXPECT_EQ(host::CmdUtils::ProcessCommand(cmd.get()), host::kSuccess);
    EXPECT_EQ(pref->Get(), 0);
}

TEST(OptimiserHostPiecesTest, ItemTestAndListOperationOfUtilities14132) {
    ExportFixture f;
    const std::string items = R"([{"id": 40, "class": "frame", "bounds": [0, 0, 10, 10], "fill": "Black"},
        {"id": 41, "class": "frame", "bounds": [20, 0, 30, 10], "locked": true}])";
    const host::UIDRef doc = f.OpenText("items.json", doctest::SimpleDocument(items));
    InterfacePtr<host::IFrameContentUtils> utils(
        static_cast<host::IFrameContentUtils*>(host::UtilsBoss::QueryUtils(host::IID_IFRAMECONTENTUTILS)));
    ASSERT_TRUE(utils);
    // Only zero against non-zero is checked. The unlocked frame 40 passes, while the locked frame
    // 41 and the page 21 both give 0.
    EXPECT_NE(utils->CanRearrange(host::UIDRef(doc.GetDataBase(), host::UID{40})), 0);
    EXPECT_EQ(utils->CanRearrange(host::UIDRef(doc.GetDataBase(), host::UID{41})), 0) << "locked";
    EXPECT_EQ(utils->CanRearrange(host::UIDRef(doc.GetDataBase(), host::UID{21})), 0) << "a page draws nothing";

    // The list operation, then the graphic attributes: the frame ends with "None" and 0.
    const std::string before = f.Host().DocumentText(doc);
    host::UIDList frame(host::UIDRef(doc.GetDataBase(), host::UID{40}));
    // Frame 40 has no content, so fitting with zero arguments must return 0 and leave the document
    // text unchanged.
    EXPECT_EQ(utils->FitContentToFrames(frame, 0, 0, 0), 0);
    EXPECT_EQ(f.Host().DocumentText(doc), before);
    InterfacePtr<host::ICommand> attrs(host::CmdUtils::CreateCommand(host::kApplyGraphicAttrCmdBoss));
    InterfacePtr<host::IGraphicAttrCmdData> data(attrs.get(), host::IID_IGRAPHICATTRCMDDATA);
    InterfacePtr<host::IDocument> document(doc, host::IID_IDOCUMENT);
    InterfacePtr<host::ISwatchList> swatches(document->GetDocWorkSpace(), host::IID_ISWATCHLIST);
    // Frame 40 starts with a "Black" fill. The "None" UID comes from the document workspace's
    // swatch list and is used for both fill and stroke.
    const host::UID none = swatches->FindSwatch(host::PMString("None"));
    data->SetFillSwatch(none);
    data->SetStrokeSwatch(none);
    data->SetStrokeWeight(0);
    attrs->SetItemList(frame);
    // The command applies to the item list, which holds only frame 40. Its graphic style must then
    // read back the values set.
    ASSERT_EQ(host::CmdUtils::ProcessCommand(attrs.get()), host::kSuccess);
    InterfacePtr<host::IGraphicStyle> style(host::UIDRef(doc.GetDataBase(), host::UID{40}), host::IID_IGRAPHICSTYLE);
    EXPECT_EQ(style->GetFillSwatch(), none);
    EXPECT_EQ(style->GetStrokeSwatch(), none);
    EXPECT_EQ(style->GetStrokeWeight(), 0);
}

TEST(OptimiserHostPiecesTest, Mode4ListOf67607HoldsTheLockedGroups) {
    ExportFixture f;
    const std::string items = R"([{"id": 40, "class": "group", "locked": true, "items": [
            {"id": 41, "class": "frame", "bounds": [0, 0, 10, 10], "locked": true}]},
        {"id": 42, "class": "group", "items": [{"id": 43, "class": "frame", "bounds": [20, 0, 30, 10]}]}])";
    const host::UIDRef doc = f.OpenText("groups.json", doctest::SimpleDocument(items));
    InterfacePtr<host::IKeepListUtils> utils(
        static_cast<host::IKeepListUtils*>(host::UtilsBoss::QueryUtils(host::IID_IKEEPLISTUTILS)));
    ASSERT_TRUE(utils);
    host::UIDList list;
    utils->GetKeepList(doc.GetDataBase(), &list);
    EXPECT_EQ(list.GetDataBase(), doc.GetDataBase());
    // Only the top-level locked group 40 is kept. The locked frame 41 inside it and the unlocked
    // group 42 are left out, and the list is tied to the document's database.
    EXPECT_EQ(list.Items(), std::vector<host::UID>{host::UID{40}});
}

TEST(OptimiserHostPiecesTest, DocumentInterfaces595And44804AreTracedCalls) {
    ExportFixture f;
    const host::UIDRef doc = f.OpenPostcard();
    InterfacePtr<host::IDocRecompose> recompose(doc, host::IID_IDOCRECOMPOSE);
    InterfacePtr<host::IDocLinkCleanup> cleanup(doc, host::IID_IDOCLINKCLEANUP);
    ASSERT_TRUE(recompose);
    ASSERT_TRUE(cleanup);
    // Both calls are seen only through their trace entries, which must match these exact texts.
    recompose->Recompose();
    cleanup->PurgeUnusedLinks();
    EXPECT_TRUE(Traced(f.Host(), "document", "recompose"));
    EXPECT_TRUE(Traced(f.Host(), "document", "purge unused links"));
}

TEST(ExportCommandInterfacesTest, AlertModeAndProgressBracketAreThereAndTraced) {
    ExportFixture f;
    InterfacePtr<host::IPMUnknown> app(host::GetExecutionContextSession()->QueryApplication());
    InterfacePtr<host::IIntData> mode(app.get(), host::IID_IEXPORTALERTMODE);
    ASSERT_TRUE(mode);
    // The mode is set on the application and the bracket is opened before the document opens and
    // exports, so the trace records the values passed: "open 1 0" from Open(1, 0).
    mode->Set(1);
    InterfacePtr<host::IProgressBracket> progress(
        static_cast<host::IProgressBracket*>(host::GetExecutionContextSession()->QueryInterface(host::IID_IPROGRESSBRACKET)));
    ASSERT_TRUE(progress);
    progress->Open(1, 0);
    const host::UIDRef doc = f.OpenPostcard();
    ASSERT_EQ(f.ExportEPS(doc, f.Path("a.eps"), {0}, 0), host::kSuccess);
    progress->Close(0);
    EXPECT_TRUE(Traced(f.Host(), "export", "alert mode 1"));
    EXPECT_TRUE(Traced(f.Host(), "progress", "open 1 0"));
    EXPECT_TRUE(Traced(f.Host(), "progress", "close 0"));
}

TEST(HostOptionsTest, WithheldClassesAndInterfacesAreMissing) {
    // The EPS command class is withheld entirely. The PDF command is withheld one interface, and
    // the application another.
    ExportFixture f(vdptest::TestHostOptions{
        .withheldClasses = {host::kEPSExportCmdBoss},
        .withheldInterfaces = {{host::kPDFExportCmdBoss, host::IID_IPAGERANGEDATA},
                               {host::kApplicationBoss, host::IID_IEXPORTALERTMODE}}});
    EXPECT_EQ(host::CmdUtils::CreateCommand(host::kEPSExportCmdBoss), nullptr);
    InterfacePtr<host::ICommand> pdf(host::CmdUtils::CreateCommand(host::kPDFExportCmdBoss));
    ASSERT_TRUE(pdf);
    // The page range is gone while ISysFileData stays, so withholding works per interface.
    // ExportPDF would return kFailure under these options.
    EXPECT_FALSE(InterfacePtr<host::IPMUnknown>(pdf.get(), host::IID_IPAGERANGEDATA));
    EXPECT_TRUE(InterfacePtr<host::IPMUnknown>(pdf.get(), host::IID_ISYSFILEDATA));
    InterfacePtr<host::IPMUnknown> app(host::GetExecutionContextSession()->QueryApplication());
    EXPECT_FALSE(InterfacePtr<host::IPMUnknown>(app.get(), host::IID_IEXPORTALERTMODE));
}

}  // namespace
