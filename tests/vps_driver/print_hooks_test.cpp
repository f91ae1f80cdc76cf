// The print-hook shells as the host finds them through their services: inert
// while the driver's own export is not running.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/hooks_active.h"
#include "driver_fixture.h"
#include "host/print_data.h"
#include "host/print_setup.h"
#include "host/service_provider.h"

namespace {

using vesprentest::DriverTest;

class PrintHooksTest : public DriverTest {
protected:
    void TearDown() override {
        SetHooksActive(false);
        DriverTest::TearDown();
    }

    template <class I>
    host::InterfacePtr<I> Hook(host::ServiceID service, host::PMIID iid, std::string* name) {
        auto providers = host::QueryServiceProviders(service);
        if (providers.size() != 1) return {};
        host::PMString text;
        providers[0]->GetName(&text);
        providers[0]->GetName(nullptr);
        *name = text.GetUTF8String();
        EXPECT_EQ(providers[0]->GetDefaultServiceID(), service);
        EXPECT_EQ(providers[0]->GetInstantiationPolicy(), 0);
        EXPECT_EQ(providers[0]->GetPrecedence(), 0);
        return host::InterfacePtr<I>(providers[0].get(), iid);
    }
};

TEST_F(PrintHooksTest, TheStrategyClaimsItsSelectorsOnlyDuringTheDriversExport) {
    std::string name;
    auto strategy = Hook<host::IPrintDataHelperStrategy>(host::kPrintDataHelperStrategyService,
                                                         host::IID_IPRINTDATAHELPERSTRATEGY, &name);
    ASSERT_TRUE(strategy);
    EXPECT_EQ(name, "Vespren:PrintDataHelperStrategyService");
    EXPECT_EQ(strategy->AllowOtherStrategies(), 1);
    const std::vector<int32_t> claimed{30, 32, 33, 34, 35, 61, 118};
    for (int32_t selector = 0; selector < 130; ++selector) EXPECT_FALSE(strategy->IsHandled(nullptr, selector));
    SetHooksActive(true);
    for (int32_t selector = 0; selector < 130; ++selector) {
        const bool expected = std::find(claimed.begin(), claimed.end(), selector) != claimed.end();
        EXPECT_EQ(strategy->IsHandled(nullptr, selector), expected) << selector;
    }
    EXPECT_FALSE(strategy->IsHandled(nullptr, 31));
    EXPECT_TRUE(strategy->IsHandled(nullptr, 118));
}

TEST_F(PrintHooksTest, EveryPrintSetupHookLeavesTheHandledFlagAlone) {
    std::string name;
    auto provider = Hook<host::IPrintSetupProvider>(host::kPrintSetupService, host::IID_IPRINTSETUPPROVIDER, &name);
    ASSERT_TRUE(provider);
    EXPECT_EQ(name, "Vespren:TGPDPrintSetupService");
    using Hook = void (host::IPrintSetupProvider::*)(int16_t*, host::IPrintData*);
    const Hook hooks[] = {
        &host::IPrintSetupProvider::StartPrint,         &host::IPrintSetupProvider::BeforePrintDialog,
        &host::IPrintSetupProvider::SetPrintToFile,     &host::IPrintSetupProvider::AfterPrintDialog,
        &host::IPrintSetupProvider::SetOutputOptions,   &host::IPrintSetupProvider::BeforePageSelection,
        &host::IPrintSetupProvider::BeforeSetupCommand, &host::IPrintSetupProvider::AfterSetupCommand,
        &host::IPrintSetupProvider::BeforeGatherFonts,  &host::IPrintSetupProvider::AfterGatherFonts,
        &host::IPrintSetupProvider::BeforeGatherImages, &host::IPrintSetupProvider::AfterGatherImages,
        &host::IPrintSetupProvider::BeforeSeparations,  &host::IPrintSetupProvider::AfterSeparations,
        &host::IPrintSetupProvider::BeforeFlattening,   &host::IPrintSetupProvider::AfterFlattening,
        &host::IPrintSetupProvider::BeforeOutputPages,  &host::IPrintSetupProvider::BeforeOutputPage,
        &host::IPrintSetupProvider::AfterOutputPage,    &host::IPrintSetupProvider::AfterOutputPages,
        &host::IPrintSetupProvider::EndPrint,
    };
    // The user's own prints and exports pass unchanged.
    for (const Hook hook : hooks) {
        int16_t handled = 7;
        ((*provider).*hook)(&handled, nullptr);
        EXPECT_EQ(handled, 7);
    }
    int16_t handled = 7;
    provider->SetPageSelection(&handled, nullptr, nullptr);
    EXPECT_EQ(handled, 7);
}

}  // namespace
