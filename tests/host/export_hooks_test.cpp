// What plug-ins' hooks can do to an export: draw-event handlers, print-data
// helper strategies, print-setup providers and PostScript insertion
// providers, played by plug-in objects of the test's own.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "export_test_support.h"
#include "host/cmd_utils.h"
#include "host/draw_events.h"
#include "host/export_commands.h"
#include "host/print_data.h"
#include "host/print_setup.h"
#include "host/ps_insertion.h"
#include "host/service_provider.h"
#include "host/session.h"
#include "support/fake_plugin.h"

namespace {

using namespace exporttest;
using host::InterfaceBinding;
using host::PMIID;

// What the test's hooks do, and what they saw.
struct HookPlan {
    int16_t answer = 0;                 // the handled flag every print-setup hook sets
    std::string redirectTo;             // SetOutputOptions: the file it names ("" leaves it)
    bool pickSecondPage = false;        // SetPageSelection: page 2 of the document
    std::vector<std::string> calls;     // hook names in call order
    // Each setup hook overwrites these entries, so after an export the map holds what the last
    // hook saw for selectors 30, 31 and 118; operator[] on a selector never recorded yields false.
    std::map<int32_t, bool> claimedSeen;  // selector -> claimed, as the hooks saw it
    // Read live by TestStrategy::IsHandled on every query, not copied at registration.
    std::vector<int32_t> claims;        // selectors the strategy claims
    // Counts every InsertPostScript call, whether or not insert is set, so it can show that no
    // provider was asked at all.
    int insertions = 0;
    bool insert = false;                // insertion provider writes "%%TestK-F"
};
// Shared between the test bodies and the plug-in objects the host creates, which have no other way
// to receive instructions; the fixture constructor resets it so each test starts from the
// defaults.
HookPlan gPlan;

// Claims a selector exactly when it is in gPlan.claims, read at call time, so a test can change
// its claims between two exports and the second export sees the new answer.
class TestStrategy final : public host::CPMUnknown<host::IPrintDataHelperStrategy> {
public:
    using CPMUnknown::CPMUnknown;
    bool IsHandled(const host::IPrintData*, int32_t selector) const override {
        return std::find(gPlan.claims.begin(), gPlan.claims.end(), selector) != gPlan.claims.end();
    }
    int32_t AllowOtherStrategies() const override { return 0; }
};

// Expands to a setup hook that only records its call; undefined again right after
// TestSetupProvider so the name does not leak.
#define VDP_HOOK(name)                                              \
    void name(int16_t* handled, host::IPrintData* data) override {  \
        Record(#name, handled, data);                               \
    }

// Every hook goes through Record, which checks that the flag arrives as 0, logs the hook name and
// sets the flag to gPlan.answer; SetOutputOptions and SetPageSelection also change the print data
// when the plan asks for it.
class TestSetupProvider final : public host::CPrintSetupProvider {
public:
    using CPrintSetupProvider::CPrintSetupProvider;
    VDP_HOOK(StartPrint)
    VDP_HOOK(BeforePrintDialog)
    VDP_HOOK(SetPrintToFile)
    VDP_HOOK(AfterPrintDialog)
    void SetOutputOptions(int16_t* handled, host::IPrintData* data) override {
        Record("SetOutputOptions", handled, data);
        // With no redirect planned the hook only records, so the output options stay as the
        // command set them.
        if (gPlan.redirectTo.empty()) return;
        // The output options are rewritten to name gPlan.redirectTo; the redirect test shows this
        // only takes effect when the hook answers 1.
        data->CopyOutputOptions(nullptr, 1);
        data->SetOutputFlag(false);
        data->SetOutputMode(1);
        data->SetOutputFileName(host::PMString(gPlan.redirectTo));
        data->SetLastSetting(0);
    }
    VDP_HOOK(BeforePageSelection)
    void SetPageSelection(int16_t* handled, host::IPrintData* data, host::IPrintPageSelection* pages) override {
        Record("SetPageSelection", handled, data);
        // Replaces the selection with a one-entry list holding UID 61, which the redirect test
        // expects to render as the letter's second page.
        if (!gPlan.pickSecondPage) return;
        host::UIDList second(pages->GetDataBase());
        second.Append(host::UID{61});
        // The old selection is cleared and readied for a page list before the new list is set, so
        // only UID 61 remains selected.
        pages->Clear();
        pages->PrepareForPageList();
        pages->SetPages(second, 0);
    }
    VDP_HOOK(BeforeSetupCommand)
    VDP_HOOK(AfterSetupCommand)
    VDP_HOOK(BeforeGatherFonts)
    VDP_HOOK(AfterGatherFonts)
    VDP_HOOK(BeforeGatherImages)
    VDP_HOOK(AfterGatherImages)
    VDP_HOOK(BeforeSeparations)
    VDP_HOOK(AfterSeparations)
    VDP_HOOK(BeforeFlattening)
    VDP_HOOK(AfterFlattening)
    VDP_HOOK(BeforeOutputPages)
    VDP_HOOK(BeforeOutputPage)
    VDP_HOOK(AfterOutputPage)
    VDP_HOOK(AfterOutputPages)
    VDP_HOOK(EndPrint)

private:
    // Records in call order and samples the three selectors on every hook, so a claim that
    // appeared or vanished partway through an export would show in the last snapshot.
    static void Record(const char* name, int16_t* handled, host::IPrintData* data) {
        EXPECT_EQ(*handled, 0) << name << ": the flag starts at 0";
        gPlan.calls.emplace_back(name);
        for (int32_t s : {30, 31, 118}) gPlan.claimedSeen[s] = data->IsSelectorClaimed(s);
        *handled = gPlan.answer;
    }
};
#undef VDP_HOOK

// Bumps gPlan.insertions on every call and sets the handled byte to 1; when gPlan.insert is set it
// also writes a marker built from kind and flag.
class TestInsertProvider final : public host::CPMUnknown<host::IPrintInsertPSProcProvider> {
public:
    using CPMUnknown::CPMUnknown;
    void Reserved1() override {}
    void GetName(host::PMString* name) override { *name = host::PMString("TestInsert"); }
    void Reserved2() override {}
    void InsertPostScript(uint8_t* handled, int32_t kind, int32_t flag, host::IPostScriptWriter* writer) override {
        ++gPlan.insertions;
        *handled = 1;  // claims every point; the host asks the next provider all the same
        if (!gPlan.insert) return;
        // For kind 1 and flag 0 this writes "%%Test1-0", the line the insertion test looks for
        // after "%%BeginProlog".
        const std::string text = "%%Test" + std::to_string(kind) + "-" + std::to_string(flag);
        writer->Write(text.data(), static_cast<int32_t>(text.size()));
    }
};

// Reports a fixed name, the service ID given at construction, and 0 for both instantiation policy
// and precedence.
class TestServiceProvider : public host::CServiceProvider {
public:
    TestServiceProvider(host::IPMUnknown* boss, host::ServiceID id) : CServiceProvider(boss), id_(id) {}
    void GetName(host::PMString* name) override {
        if (name != nullptr) *name = host::PMString("test service");
    }
    host::ServiceID GetDefaultServiceID() override { return id_; }
    int32_t GetInstantiationPolicy() override { return 0; }
    int32_t GetPrecedence() override { return 0; }

private:
    host::ServiceID id_;
};
// Fixes the service ID at compile time, so each service needs only its own registered
// implementation type with a one-argument constructor.
template <uint32_t kService>
class Service final : public TestServiceProvider {
public:
    explicit Service(host::IPMUnknown* boss) : TestServiceProvider(boss, host::ServiceID{kService}) {}
};

// Built once on first call as a function-local static and handed to every fixture, so every test
// runs against the same class and service registrations.
vdptest::FakePlugIn& HookPlugIn() {
    static vdptest::FakePlugIn plugIn = [] {
        using host::ImplementationID;
        vdptest::FakePlugIn p("ExportHooks");
        // Three hook implementations, each paired with a service provider that reports the
        // matching service ID.
        p.Implementation<TestStrategy>(0x7A01)
            .Implementation<Service<2566>>(0x7A02)
            .Implementation<TestSetupProvider>(0x7A03)
            .Implementation<Service<2561>>(0x7A04)
            .Implementation<TestInsertProvider>(0x7A05)
            .Implementation<Service<host::kPrintInsertPSProcService.Get()>>(0x7A06);
        p.Class(0x7A10, {{host::IID_IK2SERVICEPROVIDER, ImplementationID{0x7A02}},
                         {host::IID_IPRINTDATAHELPERSTRATEGY, ImplementationID{0x7A01}}});
        p.Class(0x7A11, {{host::IID_IK2SERVICEPROVIDER, ImplementationID{0x7A04}},
                         {host::IID_IPRINTSETUPPROVIDER, ImplementationID{0x7A03}}});
        p.Class(0x7A12, {{host::IID_IK2SERVICEPROVIDER, ImplementationID{0x7A06}},
                         {host::IID_IPRINTINSERTPSPROCPROVIDER, ImplementationID{0x7A05}}});
        // Two insertion providers: the first's handled byte stops nobody.
        p.Class(0x7A13, {{host::IID_IK2SERVICEPROVIDER, ImplementationID{0x7A06}},
                         {host::IID_IPRINTINSERTPSPROCPROVIDER, ImplementationID{0x7A05}}});
        // The insertion service gets two classes with identical implementations, so each insertion
        // point is asked twice; the insertion test expects every marker line doubled.
        p.Service(host::kPrintDataHelperStrategyService, 0x7A10);
        p.Service(host::kPrintSetupService, 0x7A11);
        p.Service(host::kPrintInsertPSProcService, 0x7A12);
        p.Service(host::kPrintInsertPSProcService, 0x7A13);
        return p;
    }();
    return plugIn;
}

class ExportHooksTest : public ::testing::Test {
protected:
    // Loads the test plug-in in process and resets gPlan before the test body runs.
    ExportHooksTest() : f_(vdptest::TestHostOptions{.inProcessPlugIns = {&HookPlugIn()}}) { gPlan = HookPlan{}; }
    ExportFixture f_;
};

// A draw-event handler outside any boss: answers `answer` to one event, for
// one object (or every object when `only` is 0).
class TestDrawHandler final : public host::CPMUnknown<host::IDrwEvtHandler> {
public:
    // Built with a null boss, so it is not part of any plug-in class and is registered by hand
    // through DrawHandlerScope.
    TestDrawHandler(int32_t event, int16_t answer, uint32_t only) : CPMUnknown(nullptr), event_(event),
                                                                   answer_(answer), only_(only) {}
    void Register(host::IDrwEvtDispatcher* d) override {
        // Registers for four events; the insertion, page and background tests rely on
        // HandleDrawEvent being reached for each of them.
        for (int32_t e : {10518, 10519, 10520, 10524}) d->RegisterHandler(e, this, 1);
    }
    void UnRegister(host::IDrwEvtDispatcher* d) override {
        for (int32_t e : {10518, 10519, 10520, 10524}) d->UnRegisterHandler(e, this);
    }
    // Every event must carry the output flag; the event is counted first, then answer_ is returned
    // only for event_ and, when only_ is nonzero, only for the object whose UID equals only_;
    // everything else gets 0.
    int16_t HandleDrawEvent(int32_t event, void* data) override {
        const auto* d = static_cast<host::DrawEventData*>(data);
        EXPECT_NE(d->flags & host::kDrawFlagOutput, 0u);
        ++seen[event];
        if (event != event_) return 0;
        if (only_ != 0 && host::GetUID(d->object).Get() != only_) return 0;
        return answer_;
    }
    // Per-event call counts over the whole registration, filled before any filtering.
    std::map<int32_t, int> seen;

private:
    int32_t event_;
    int16_t answer_;
    uint32_t only_;
};

// Registers the handler with the session's dispatcher on construction and unregisters on
// destruction, so the handler sees only the export inside the enclosing braces.
class DrawHandlerScope {
public:
    explicit DrawHandlerScope(TestDrawHandler& h) : h_(h) {
        dispatcher_.reset(static_cast<host::IDrwEvtDispatcher*>(
            host::GetExecutionContextSession()->QueryInterface(host::IID_IDRWEVTDISPATCHER)));
        h_.Register(dispatcher_.get());
    }
    // Members are destroyed after the destructor body, so dispatcher_ is still held while
    // UnRegister runs.
    ~DrawHandlerScope() { h_.UnRegister(dispatcher_.get()); }

private:
    TestDrawHandler& h_;
    host::InterfacePtr<host::IDrwEvtDispatcher> dispatcher_;
};

// The handler answers 1 to event 10518 only for the object with UID 30; the corners must turn
// white while three other points match a plain export.
TEST_F(ExportHooksTest, SuppressingTheBackgroundFrameLeavesItsAreaWhiteAndTheRestAsItWas) {
    const host::UIDRef doc = f_.OpenPostcard();
    ASSERT_EQ(f_.ExportEPS(doc, f_.Path("plain.eps"), {0}, 9), host::kSuccess);
    // Here 30 is an object UID passed as only, unrelated to selector 30 in HookPlan.
    TestDrawHandler handler(10518, 1, 30);
    {
        DrawHandlerScope scope(handler);
        ASSERT_EQ(f_.ExportEPS(doc, f_.Path("hidden.eps"), {0}, 9), host::kSuccess);
    }
    // One page is exported, so the page events 10520 and 10524 are each seen once; events 10518
    // and 10519 are seen equally often, answered or not.
    EXPECT_EQ(handler.seen[10520], 1);
    EXPECT_EQ(handler.seen[10524], 1);
    EXPECT_EQ(handler.seen[10518], handler.seen[10519]);
    const Image plain = Render(f_.Path("plain.eps"), true);
    const Image hidden = Render(f_.Path("hidden.eps"), true);
    // Comparing described strings instead of Near gives exact equality and a readable failure
    // message.
    EXPECT_TRUE(Near(hidden.At(4, 4), {255, 255, 255})) << Describe(hidden.At(4, 4));
    EXPECT_TRUE(Near(hidden.At(225, 153), {255, 255, 255})) << Describe(hidden.At(225, 153));
    for (auto [x, y] : {std::pair{81, 54}, {117, 189}, {30, 120}})
        EXPECT_EQ(Describe(hidden.At(x, y)), Describe(plain.At(x, y))) << x << "," << y;
}

struct AnswerCase {
    const char* name;
    int32_t event;
    int16_t answer;
};

// Makes gtest print a case by its name rather than as raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }
class DrawAnswerTest : public ExportHooksTest, public ::testing::WithParamInterface<AnswerCase> {};

// With only set to 0 the handler answers for every object, yet each listed answer must leave the
// file byte-identical to a plain export.
TEST_P(DrawAnswerTest, ChangesNothingInTheFile) {
    const host::UIDRef doc = f_.OpenPostcard();
    ASSERT_EQ(f_.ExportEPS(doc, f_.Path("plain.eps"), {0}, 9), host::kSuccess);
    TestDrawHandler handler(GetParam().event, GetParam().answer, 0);
    {
        DrawHandlerScope scope(handler);
        ASSERT_EQ(f_.ExportEPS(doc, f_.Path("answered.eps"), {0}, 9), host::kSuccess);
    }
    // Guards against a pass caused by the handler never being called.
    EXPECT_GT(handler.seen[GetParam().event], 0);
    EXPECT_EQ(ReadText(f_.Path("answered.eps")), ReadText(f_.Path("plain.eps")));
}

INSTANTIATE_TEST_SUITE_P(Answers, DrawAnswerTest,
                         ::testing::Values(AnswerCase{"ObjectAnsweredZero", 10518, 0},
                                           AnswerCase{"ObjectDoneAnsweredOne", 10519, 1},
                                           AnswerCase{"PageStartAnsweredOne", 10520, 1},
                                           AnswerCase{"PageEndAnsweredOne", 10524, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// Twenty-two hooks are expected exactly once each and in this order; with claims {30, 118} the
// snapshots must show 30 and 118 claimed and 31 not.
TEST_F(ExportHooksTest, HooksRunOnceEachInOrderAndSeeTheClaimedSelectors) {
    gPlan.claims = {30, 118};
    const host::UIDRef doc = f_.OpenPostcard();
    ASSERT_EQ(f_.ExportEPS(doc, f_.Path("a.eps"), {0}, 0), host::kSuccess);
    const std::vector<std::string> expected{
        "StartPrint",       "BeforePrintDialog", "SetPrintToFile",     "AfterPrintDialog", "SetOutputOptions",
        "BeforePageSelection", "SetPageSelection", "BeforeSetupCommand", "AfterSetupCommand", "BeforeGatherFonts",
        "AfterGatherFonts", "BeforeGatherImages", "AfterGatherImages",  "BeforeSeparations", "AfterSeparations",
        "BeforeFlattening", "AfterFlattening",   "BeforeOutputPages",  "BeforeOutputPage", "AfterOutputPage",
        "AfterOutputPages", "EndPrint"};
    EXPECT_EQ(gPlan.calls, expected);
    EXPECT_TRUE(gPlan.claimedSeen[30]);
    EXPECT_FALSE(gPlan.claimedSeen[31]);
    EXPECT_TRUE(gPlan.claimedSeen[118]);
}

// With answer 0 the hooks still change the print data, but the command's own file is written and
// still shows page 1; with answer 1 the command's file is absent and the redirect holds page 2.
TEST_F(ExportHooksTest, ARedirectAndAPageChoiceTakeEffectOnlyWhenHandled) {
    const host::UIDRef doc = f_.OpenLetter();
    gPlan.redirectTo = f_.Path("redirected.eps");
    gPlan.pickSecondPage = true;
    gPlan.answer = 0;
    ASSERT_EQ(f_.ExportEPS(doc, f_.Path("asked.eps"), {0}, 0), host::kSuccess);
    EXPECT_TRUE(Exists(f_.Path("asked.eps")));
    EXPECT_FALSE(Exists(f_.Path("redirected.eps")));
    // Renders the given CMYK colour so the check compares against what the renderer actually
    // produces.
    const Rgb blue = ReferenceColour("1 0.6 0 0.1 setcmykcolor");
    EXPECT_FALSE(Near(Render(f_.Path("asked.eps"), true).At(156, 156), blue)) << "still page 1";

    gPlan.answer = 1;
    ASSERT_EQ(f_.ExportEPS(doc, f_.Path("asked2.eps"), {0}, 0), host::kSuccess);
    EXPECT_FALSE(Exists(f_.Path("asked2.eps")));
    ASSERT_TRUE(Exists(f_.Path("redirected.eps")));
    EXPECT_TRUE(Near(Render(f_.Path("redirected.eps"), true).At(156, 156), blue)) << "page 2's inline square";
}

// Exports hand their print data, page selection and lists on to the next:
// nothing one export's hooks did may reach the next one's.
TEST_F(ExportHooksTest, AnExportStartsWithNothingOfTheExportBefore) {
    // The first export applies every change and checks that the redirect happened; the second,
    // after gPlan is reset, must write its own file, see no claims and show page 1.
    const host::UIDRef doc = f_.OpenLetter();
    gPlan.claims = {30, 118};
    gPlan.redirectTo = f_.Path("redirected.eps");
    gPlan.pickSecondPage = true;
    gPlan.answer = 1;
    ASSERT_EQ(f_.ExportEPS(doc, f_.Path("first.eps"), {0}, 0), host::kSuccess);
    ASSERT_TRUE(Exists(f_.Path("redirected.eps")));
    EXPECT_TRUE(gPlan.claimedSeen[30]);

    // Resetting the plan mid-test means any redirect, page choice or claim in the second export
    // could only come from the first.
    gPlan = HookPlan{};
    ASSERT_EQ(f_.ExportEPS(doc, f_.Path("second.eps"), {0}, 0), host::kSuccess);
    EXPECT_TRUE(Exists(f_.Path("second.eps"))) << "the command's own file";
    EXPECT_FALSE(gPlan.claimedSeen[30]);
    EXPECT_FALSE(gPlan.claimedSeen[118]);
    const Rgb blue = ReferenceColour("1 0.6 0 0.1 setcmykcolor");
    EXPECT_FALSE(Near(Render(f_.Path("second.eps"), true).At(156, 156), blue)) << "page 1, as the command asked";

    // A new command names no file until it is given one.
    host::InterfacePtr<host::ICommand> cmd(host::CmdUtils::CreateCommand(host::kEPSExportCmdBoss));
    // A freshly created export command must name no file, showing that the first export's redirect
    // did not reach the command's defaults.
    host::InterfacePtr<host::IEPSExportCmdData> data(cmd.get(), host::IID_IEPSEXPORTCMDDATA);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->GetFile().empty());
}

// Whether a selector is claimed is asked of the strategies when a hook first
// wants it: a later export asks again and sees what they answer then.
TEST_F(ExportHooksTest, ALaterExportSeesTheClaimsTheStrategiesMakeThen) {
    // The first export runs with no claims and sees selector 30 unclaimed; after claims become
    // {30}, the second export sees it claimed while 118 stays unclaimed.
    const host::UIDRef doc = f_.OpenPostcard();
    ASSERT_EQ(f_.ExportEPS(doc, f_.Path("first.eps"), {0}, 0), host::kSuccess);
    EXPECT_FALSE(gPlan.claimedSeen[30]);
    gPlan.claims = {30};
    ASSERT_EQ(f_.ExportEPS(doc, f_.Path("second.eps"), {0}, 0), host::kSuccess);
    EXPECT_TRUE(gPlan.claimedSeen[30]);
    EXPECT_FALSE(gPlan.claimedSeen[118]);
}

// Answering 1 with no redirect or page choice planned must leave the file byte-identical.
TEST_F(ExportHooksTest, MarkingEveryHookHandledChangesNothingByItself) {
    const host::UIDRef doc = f_.OpenPostcard();
    ASSERT_EQ(f_.ExportEPS(doc, f_.Path("a.eps"), {0}, 9), host::kSuccess);
    gPlan.answer = 1;
    ASSERT_EQ(f_.ExportEPS(doc, f_.Path("b.eps"), {0}, 9), host::kSuccess);
    EXPECT_EQ(ReadText(f_.Path("a.eps")), ReadText(f_.Path("b.eps")));
}

// Both providers write markers, so each insertion point yields two identical lines next to its DSC
// comment.
TEST_F(ExportHooksTest, InsertionsLandOnTheirOwnLinesInPlaceAndInOrder) {
    gPlan.insert = true;
    const host::UIDRef doc = f_.OpenPostcard();
    const std::string out = f_.Path("inserted.eps");
    ASSERT_EQ(f_.ExportEPS(doc, out, {0}, 9), host::kSuccess);
    std::vector<std::string> lines;
    std::istringstream in(ReadText(out));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // Each point once per provider (two providers), next to its DSC comment.
    const std::vector<std::pair<std::string, std::string>> after{
        {"%%BeginProlog", "%%Test1-0"}, {"%%BeginSetup", "%%Test2-0"}, {"%%BeginPageSetup", "%%Test4-0"},
        {"%%PageTrailer", "%%Test7-1"}, {"%%Trailer", "%%Test3-1"}};
    const std::vector<std::pair<std::string, std::string>> before{
        {"%%EndComments", "%%Test0-0"}, {"%%EndProlog", "%%Test1-1"}, {"%%EndSetup", "%%Test2-1"},
        {"%%EndPageSetup", "%%Test4-1"}, {"%%EOF", "%%Test3-0"}};
    // Returns lines.size() for a missing line, so the ASSERT_LT below fails for a marker that
    // never appeared instead of reading past the end.
    auto index = [&](const std::string& l) {
        return static_cast<int>(std::find(lines.begin(), lines.end(), l) - lines.begin());
    };
    for (const auto& [marker, test] : after) {
        const int at = index(marker);
        ASSERT_LT(at + 2, static_cast<int>(lines.size())) << marker;
        EXPECT_EQ(lines[static_cast<size_t>(at + 1)], test) << marker;
        EXPECT_EQ(lines[static_cast<size_t>(at + 2)], test) << marker;
    }
    for (const auto& [marker, test] : before) {
        const int at = index(marker);
        ASSERT_GE(at, 2) << marker;
        EXPECT_EQ(lines[static_cast<size_t>(at - 1)], test) << marker;
        EXPECT_EQ(lines[static_cast<size_t>(at - 2)], test) << marker;
    }
    std::vector<std::string> order;
    for (const std::string& l : lines)
        if (l.rfind("%%Test", 0) == 0) order.push_back(l.substr(6));
    // Twenty-six entries, thirteen points times two providers, including 5-0, 6-0 and 7-0, which
    // have no neighbouring marker checked above.
    const std::vector<std::string> expected{"0-0", "0-0", "1-0", "1-0", "1-1", "1-1", "2-0", "2-0", "2-1",
                                            "2-1", "4-0", "4-0", "4-1", "4-1", "5-0", "5-0", "6-0", "6-0",
                                            "7-1", "7-1", "7-0", "7-0", "3-1", "3-1", "3-0", "3-0"};
    EXPECT_EQ(order, expected);
    // A pixel of the red content must still render red, showing the inserted lines left the
    // PostScript intact.
    const Image image = Render(out, true);
    EXPECT_TRUE(Near(image.At(81, 54), {255, 0, 0})) << "the file still renders";
}

// The export's closing trace line names the file written, whatever its
// length, or says the export failed.
struct ClosingLineCase {
    const char* name;
    // The 250-character case checks that the closing trace line names a long path in full.
    std::string file;  // under the test's folder; "" for a folder that is not there
};

void PrintTo(const ClosingLineCase& c, std::ostream* out) { *out << c.name; }
class ExportClosingLineTest : public ExportHooksTest, public ::testing::WithParamInterface<ClosingLineCase> {};

TEST_P(ExportClosingLineTest, NamesTheFileWrittenOrTheFailure) {
    const host::UIDRef doc = f_.OpenPostcard();
    const bool writable = !GetParam().file.empty();
    // An empty name sends the export into a folder that does not exist, so it must fail.
    const std::string target = writable ? f_.Path(GetParam().file) : f_.Path("missing/a.eps");
    EXPECT_EQ(f_.ExportEPS(doc, target, {0}, 0), writable ? host::kSuccess : host::kFailure);
    std::vector<std::string> lines;
    // Only trace records of category "export" that begin with "EPS export " are kept; the last one
    // is the closing line.
    for (const host::TraceRecord& r : f_.Host().Trace())
        if (r.category == "export" && r.text.rfind("EPS export ", 0) == 0) lines.push_back(r.text);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), writable ? "EPS export wrote " + target : std::string("EPS export failed"));
}

INSTANTIATE_TEST_SUITE_P(Targets, ExportClosingLineTest,
                         ::testing::Values(ClosingLineCase{"ShortName", "a.eps"},
                                           ClosingLineCase{"NameLongerThanALine", std::string(250, 'n') + ".eps"},
                                           ClosingLineCase{"Failure", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A PDF export must reach none of the insertion providers yet still run the print-setup hooks.
TEST_F(ExportHooksTest, PDFExportCallsNoInsertionProvider) {
    const host::UIDRef doc = f_.OpenPostcard();
    ASSERT_EQ(f_.ExportPDF(doc, f_.Path("a.pdf"), {0}, 0), host::kSuccess);
    EXPECT_EQ(gPlan.insertions, 0);
    EXPECT_FALSE(gPlan.calls.empty()) << "print-setup hooks run for PDF too";
}

}  // namespace
