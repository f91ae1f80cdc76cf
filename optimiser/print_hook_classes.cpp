// Plenwise's print-hook classes: the shells the host calls during every print
// or export. Their bodies act only while Plenwise exports one of its runs.
#include "common/print_hooks.h"
#include "common/registration.h"
#include "print_hook_ids.h"
#include "run/export_run.h"
#include "run/run_state.h"

class PLNWPrintDataHelperStrategyService final : public PluginPrintDataHelperStrategyService {
public:
    using PluginPrintDataHelperStrategyService::PluginPrintDataHelperStrategyService;
};
class PLNWPrintDataHelperStrategy final : public PluginPrintDataHelperStrategy {
public:
    using PluginPrintDataHelperStrategy::PluginPrintDataHelperStrategy;
};
class PLNWPrintSetupService final : public PluginPrintSetupService {
public:
    using PluginPrintSetupService::PluginPrintSetupService;
};
// While a run is exported the provider claims the print-to-file set-up, the
// output options, the page selection and the later output steps; at any
// other time every hook leaves the flag alone, so the user's own output and
// the driver's element exports go their own way.
class PLNWPrintSetupProvider final : public PluginPrintSetupProvider {
public:
    using PluginPrintSetupProvider::PluginPrintSetupProvider;

    void SetPrintToFile(int16_t* handled, host::IPrintData*) override {
        if (Active(handled)) *handled = 0;
    }
    void SetOutputOptions(int16_t* handled, host::IPrintData* printData) override {
        if (!Active(handled)) return;
        *handled = 1;
        plenwise::SetRunOutputOptions(printData);
    }
    void SetPageSelection(int16_t* handled, host::IPrintData*, host::IPrintPageSelection* pages) override {
        if (!Active(handled)) return;
        *handled = 1;
        plenwise::SetRunPageSelection(pages);
    }
    void BeforeSetupCommand(int16_t* handled, host::IPrintData*) override { Claim(handled); }
    void AfterSetupCommand(int16_t* handled, host::IPrintData*) override { Claim(handled); }
    void BeforeGatherFonts(int16_t* handled, host::IPrintData*) override { Claim(handled); }
    void BeforeSeparations(int16_t* handled, host::IPrintData*) override { Claim(handled); }
    void AfterSeparations(int16_t* handled, host::IPrintData*) override { Claim(handled); }
    void AfterFlattening(int16_t* handled, host::IPrintData*) override { Claim(handled); }
    void BeforeOutputPages(int16_t* handled, host::IPrintData*) override { Claim(handled); }
    void EndPrint(int16_t* handled, host::IPrintData*) override { Claim(handled); }

private:
    static bool Active(const int16_t* handled) {
        return handled != nullptr && plenwise::RunState().hooks.hooksActive != 0;
    }
    static void Claim(int16_t* handled) {
        if (Active(handled)) *handled = 1;
    }
};

namespace {
const ImplementationRegistration<PLNWPrintDataHelperStrategyService> gStrategyServiceRegistration(
    plenwise::kPLNWPrintDataHelperStrategyServiceImpl);
const ImplementationRegistration<PLNWPrintDataHelperStrategy> gStrategyRegistration(
    plenwise::kPLNWPrintDataHelperStrategyImpl);
const ImplementationRegistration<PLNWPrintSetupService> gPrintSetupServiceRegistration(
    plenwise::kPLNWPrintSetupServiceImpl);
const ImplementationRegistration<PLNWPrintSetupProvider> gPrintSetupProviderRegistration(
    plenwise::kPLNWPrintSetupProviderImpl);
}  // namespace
