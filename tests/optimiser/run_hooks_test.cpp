// Plenwise's print-setup hooks claim an output only while one of its runs is
// exported; the user's prints and the driver's exports pass untouched.
#include <gtest/gtest.h>

#include "host/object_model.h"
#include "host/print_setup.h"
#include "plenwise_fixture.h"
#include "print_hook_ids.h"
#include "run/export_run.h"

namespace {

using Hook = void (host::IPrintSetupProvider::*)(int16_t*, host::IPrintData*);

struct HookCase {
    const char* name;
    Hook hook;
    int16_t whileActive;  // the flag after the hook during a run export; 7 = untouched
};

void PrintTo(const HookCase& c, std::ostream* os) { *os << c.name; }

class RunHooksTest : public plenwisetest::PlenwiseTest, public ::testing::WithParamInterface<HookCase> {
protected:
    bool WithMerge() const override { return false; }
    // Each call creates a new provider object of the Plenwise print-setup class.
    host::InterfacePtr<host::IPrintSetupProvider> Provider() {
        return host::InterfacePtr<host::IPrintSetupProvider>(host::CreateObjectAs<host::IPrintSetupProvider>(
            plenwise::kPLNWPrintSetupBoss, host::IID_IPRINTSETUPPROVIDER));
    }
};

TEST_P(RunHooksTest, LeavesTheFlagAloneUnlessARunIsExported) {
    auto provider = Provider();
    ASSERT_TRUE(provider);
    // Starts at 7, which no hook in the table writes, so any write shows.
    int16_t flag = 7;
    ((*provider).*GetParam().hook)(&flag, nullptr);
    EXPECT_EQ(flag, 7) << "inactive";
    {
        // While this object lives the hooks act as during a run export; the flag is checked after
        // it ends, so only the hook's own write remains.
        plenwise::RunHookActivation active(nullptr, nullptr, nullptr, 0, 1, 0);
        ((*provider).*GetParam().hook)(&flag, nullptr);
    }
    EXPECT_EQ(flag, GetParam().whileActive);
}

// Per the table, StartPrint, AfterGatherFonts and BeforeFlattening leave the flag at 7 even during
// a run; SetPrintToFile writes 0 and the other five write 1.
INSTANTIATE_TEST_SUITE_P(
    Hooks, RunHooksTest,
    ::testing::Values(HookCase{"StartPrint", &host::IPrintSetupProvider::StartPrint, 7},
                      HookCase{"SetPrintToFile", &host::IPrintSetupProvider::SetPrintToFile, 0},
                      HookCase{"SetOutputOptions", &host::IPrintSetupProvider::SetOutputOptions, 1},
                      HookCase{"BeforeSetupCommand", &host::IPrintSetupProvider::BeforeSetupCommand, 1},
                      HookCase{"AfterGatherFonts", &host::IPrintSetupProvider::AfterGatherFonts, 7},
                      HookCase{"AfterSeparations", &host::IPrintSetupProvider::AfterSeparations, 1},
                      HookCase{"BeforeFlattening", &host::IPrintSetupProvider::BeforeFlattening, 7},
                      HookCase{"BeforeOutputPages", &host::IPrintSetupProvider::BeforeOutputPages, 1},
                      HookCase{"EndPrint", &host::IPrintSetupProvider::EndPrint, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RunHooksTest, TheHookStateIsClearedWhenAnExportThrows) {
    try {
        // Its destructor runs while the exception unwinds, and the test expects it to leave
        // hooksActive at 0 then.
        plenwise::RunHookActivation active(nullptr, nullptr, nullptr, 0, 1, 0);
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(plenwise::RunState().hooks.hooksActive, 0);
    int16_t flag = 7;
    // A new provider then sees no active run, so EndPrint, which writes 1 during a run, leaves the
    // flag alone.
    Provider()->EndPrint(&flag, nullptr);
    EXPECT_EQ(flag, 7);
}

}  // namespace
