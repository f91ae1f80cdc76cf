// The print-hook shells of both exporting plug-ins, Vespren and Plenwise, as
// the host finds them through services 2566 and 2561 during a print that
// neither of them started: every one of them stays out of the way.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/print_data.h"
#include "host/print_setup.h"
#include "host/service_provider.h"
#include "support/test_host.h"

namespace {

// Checks, in one host session with the memory, Vespren and Plenwise plug-ins loaded, that every
// print-data helper strategy and print-setup provider the host lists stays out of a print it did
// not start. Name reads a provider's name into a host string and returns it as UTF-8, so the names
// found can be gathered in a set and compared whatever order the host lists them in. The inner
// block ends before Shutdown, so its interface pointers are gone by then, and the audit must then
// be empty.
std::string Name(host::IK2ServiceProvider& provider) {
    host::PMString name;
    provider.GetName(&name);
    return name.GetUTF8String();
}

TEST(VesprenPrintHooksTest, BothPlugInsOfferInertShells) {
    vdptest::TestHost h({.plugIns = {vdptest::kMemoryPlugIn, vdptest::kVesprenPlugIn, vdptest::kPlenwisePlugIn}});
    {
        std::set<std::string> names;
        for (auto& provider : host::QueryServiceProviders(host::kPrintDataHelperStrategyService)) {
            names.insert(Name(*provider));
            EXPECT_EQ(provider->GetDefaultServiceID(), host::kPrintDataHelperStrategyService);
            host::InterfacePtr<host::IPrintDataHelperStrategy> strategy(provider.get(),
                                                                      host::IID_IPRINTDATAHELPERSTRATEGY);
            ASSERT_TRUE(strategy);
            // Each selector is asked with no print data, and a strategy that claimed any of them
            // would take over the print.
            for (int32_t selector : {30, 31, 32, 61, 118}) EXPECT_FALSE(strategy->IsHandled(nullptr, selector));
        }
        // Set equality also proves that no third provider answers this service.
        EXPECT_EQ(names, (std::set<std::string>{"Vespren:PrintDataHelperStrategyService",
                                                "Plenwise:PrintDataHelperStrategyService"}));
        names.clear();
        for (auto& provider : host::QueryServiceProviders(host::kPrintSetupService)) {
            names.insert(Name(*provider));
            host::InterfacePtr<host::IPrintSetupProvider> hooks(provider.get(), host::IID_IPRINTSETUPPROVIDER);
            ASSERT_TRUE(hooks);
            // 5 is a value no hook is expected to write; if any of the three calls touches the
            // flag, the check below fails.
            int16_t handled = 5;
            hooks->SetOutputOptions(&handled, nullptr);
            hooks->SetPrintToFile(&handled, nullptr);
            hooks->SetPageSelection(&handled, nullptr, nullptr);
            EXPECT_EQ(handled, 5);
        }
        EXPECT_EQ(names, (std::set<std::string>{"Vespren:TGPDPrintSetupService", "Plenwise:PLNWPrintSetupService"}));
    }
    h.Shutdown();
    EXPECT_TRUE(h->Audit().empty());
}

}  // namespace
