// The print-hook shells as the host finds them through their services: inert
// while the driver's own export is not running.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/hooks_active.h"
#include "driver_fixture.h"
#include "job/driver_job.h"
#include "host/print_data.h"
#include "host/print_setup.h"
#include "host/service_provider.h"

namespace {

using vesprentest::DriverTest;

// Fixture whose teardown switches the hooks off before the driver fixture's own teardown, so a
// test that turned them on cannot leave the next test with active hooks.
class PrintHooksTest : public DriverTest {
protected:
    void TearDown() override {
        SetHooksActive(false);
        DriverTest::TearDown();
    }

    // Returns an empty pointer unless exactly one provider answers for the service; the caller's
    // ASSERT_TRUE then stops the test. It also checks the provider's name, default service ID,
    // instantiation policy and precedence.
    template <class I>
    host::InterfacePtr<I> Hook(host::ServiceID service, host::PMIID iid, std::string* name) {
        auto providers = host::QueryServiceProviders(service);
        if (providers.size() != 1) return {};
        host::PMString text;
        providers[0]->GetName(&text);
        // Called again with a null name; the test only goes on if this call returns.
        providers[0]->GetName(nullptr);
        *name = text.GetUTF8String();
        EXPECT_EQ(providers[0]->GetDefaultServiceID(), service);
        EXPECT_EQ(providers[0]->GetInstantiationPolicy(), 0);
        EXPECT_EQ(providers[0]->GetPrecedence(), 0);
        // Takes the requested interface from the single provider found above.
        return host::InterfacePtr<I>(providers[0].get(), iid);
    }
};

// Before SetHooksActive(true), no selector from 0 to 129 is claimed. After it, exactly the seven
// selectors in `claimed` are, and every other selector stays unclaimed.
TEST_F(PrintHooksTest, TheStrategyClaimsItsSelectorsOnlyDuringTheDriversExport) {
    std::string name;
    auto strategy = Hook<host::IPrintDataHelperStrategy>(host::kPrintDataHelperStrategyService,
                                                         host::IID_IPRINTDATAHELPERSTRATEGY, &name);
    ASSERT_TRUE(strategy);
    EXPECT_EQ(name, "Vespren:PrintDataHelperStrategyService");
    EXPECT_EQ(strategy->AllowOtherStrategies(), 1);
    // The selectors the strategy must claim while the driver's export runs; all lie below 130, the
    // bound both loops scan.
    const std::vector<int32_t> claimed{30, 32, 33, 34, 35, 61, 118};
    for (int32_t selector = 0; selector < 130; ++selector) EXPECT_FALSE(strategy->IsHandled(nullptr, selector));
    SetHooksActive(true);
    for (int32_t selector = 0; selector < 130; ++selector) {
        const bool expected = std::find(claimed.begin(), claimed.end(), selector) != claimed.end();
        EXPECT_EQ(strategy->IsHandled(nullptr, selector), expected) << selector;
    }
    // Spot checks after the loop: 31 lies between the claimed 30 and 32, and 118 is the highest
    // claimed selector.
    EXPECT_FALSE(strategy->IsHandled(nullptr, 31));
    EXPECT_TRUE(strategy->IsHandled(nullptr, 118));
}

using SetupHook = void (host::IPrintSetupProvider::*)(int16_t*, host::IPrintData*);

// One entry of the hook table: `name` labels failures, and `hook` is called through a member
// pointer.
struct NamedHook {
    const char* name;
    SetupHook hook;
    // Only SetPrintToFile and SetOutputOptions are marked, so the active pass below skips them.
    bool usedByTheDriver;  // sets the flag during the driver's own export
};

// Every hook of the provider that takes the flag and the print data, in the host's order.
const NamedHook kSetupHooks[] = {
    {"StartPrint", &host::IPrintSetupProvider::StartPrint, false},
    {"BeforePrintDialog", &host::IPrintSetupProvider::BeforePrintDialog, false},
    {"SetPrintToFile", &host::IPrintSetupProvider::SetPrintToFile, true},
    {"AfterPrintDialog", &host::IPrintSetupProvider::AfterPrintDialog, false},
    {"SetOutputOptions", &host::IPrintSetupProvider::SetOutputOptions, true},
    {"BeforePageSelection", &host::IPrintSetupProvider::BeforePageSelection, false},
    {"BeforeSetupCommand", &host::IPrintSetupProvider::BeforeSetupCommand, false},
    {"AfterSetupCommand", &host::IPrintSetupProvider::AfterSetupCommand, false},
    {"BeforeGatherFonts", &host::IPrintSetupProvider::BeforeGatherFonts, false},
    {"AfterGatherFonts", &host::IPrintSetupProvider::AfterGatherFonts, false},
    {"BeforeGatherImages", &host::IPrintSetupProvider::BeforeGatherImages, false},
    {"AfterGatherImages", &host::IPrintSetupProvider::AfterGatherImages, false},
    {"BeforeSeparations", &host::IPrintSetupProvider::BeforeSeparations, false},
    {"AfterSeparations", &host::IPrintSetupProvider::AfterSeparations, false},
    {"BeforeFlattening", &host::IPrintSetupProvider::BeforeFlattening, false},
    {"AfterFlattening", &host::IPrintSetupProvider::AfterFlattening, false},
    {"BeforeOutputPages", &host::IPrintSetupProvider::BeforeOutputPages, false},
    {"BeforeOutputPage", &host::IPrintSetupProvider::BeforeOutputPage, false},
    {"AfterOutputPage", &host::IPrintSetupProvider::AfterOutputPage, false},
    {"AfterOutputPages", &host::IPrintSetupProvider::AfterOutputPages, false},
    {"EndPrint", &host::IPrintSetupProvider::EndPrint, false},
};

// `preset` is the value the flag holds before each hook is called; `jobRunning` starts a driver
// job first, so the inactive pass also covers a job that is waiting.
struct FlagCase {
    const char* name;
    int16_t preset;
    bool jobRunning;
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const FlagCase& c, std::ostream* os) { *os << c.name; }

class PrintSetupFlagTest : public PrintHooksTest, public ::testing::WithParamInterface<FlagCase> {};

// Outside the driver's own export (a job may run meanwhile: the user prints
// while the driver waits), every hook leaves the flag as the host set it, so
// the user's prints and exports pass unchanged. During the driver's export
// the hooks it does not use leave it alone as well.
TEST_P(PrintSetupFlagTest, OnlyTheDriversOwnExportChangesTheFlag) {
    const FlagCase& c = GetParam();
    if (c.jobRunning) {
        // The job must start and leave a nonzero state, so this case really runs with a job.
        ASSERT_EQ(StartJob(), 0);
        ASSERT_NE(vespren::Job().jobState, 0);
    }
    std::string name;
    auto provider = Hook<host::IPrintSetupProvider>(host::kPrintSetupService, host::IID_IPRINTSETUPPROVIDER, &name);
    ASSERT_TRUE(provider);
    EXPECT_EQ(name, "Vespren:TGPDPrintSetupService");
    // Hooks inactive: each hook gets a fresh copy of the preset and must hand it back unchanged.
    for (const NamedHook& h : kSetupHooks) {
        int16_t handled = c.preset;
        ((*provider).*h.hook)(&handled, nullptr);
        EXPECT_EQ(handled, c.preset) << h.name;
    }
    // SetPageSelection takes two data pointers, so it cannot sit in the table of single-data hooks
    // and is called on its own.
    int16_t handled = c.preset;
    provider->SetPageSelection(&handled, nullptr, nullptr);
    EXPECT_EQ(handled, c.preset) << "SetPageSelection";

    // From here the driver's export counts as running. Only the hooks it does not use are held to
    // the same rule.
    SetHooksActive(true);
    for (const NamedHook& h : kSetupHooks) {
        if (h.usedByTheDriver) continue;
        int16_t flag = c.preset;
        ((*provider).*h.hook)(&flag, nullptr);
        EXPECT_EQ(flag, c.preset) << h.name << " during the driver's export";
    }
}

// Presets 0 and 1, each with and without a job: a hook that wrote either constant would leave one
// of the two presets changed and fail.
INSTANTIATE_TEST_SUITE_P(Cases, PrintSetupFlagTest,
                         ::testing::Values(FlagCase{"PresetOneWithoutAJob", 1, false},
                                           FlagCase{"PresetZeroWithoutAJob", 0, false},
                                           FlagCase{"PresetOneDuringAJob", 1, true},
                                           FlagCase{"PresetZeroDuringAJob", 0, true}),
                         [](const ::testing::TestParamInfo<FlagCase>& info) { return std::string(info.param.name); });

}  // namespace
