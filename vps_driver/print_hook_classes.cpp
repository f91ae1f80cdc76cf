// Vespren's print-hook classes: the shells the host calls during every print
// or export. Their bodies act only while the driver's own element export runs.
#include "common/print_hooks.h"
#include "common/registration.h"
#include "host/ps_insertion.h"
#include "page_pass/export_hooks.h"
#include "plugin_ids.h"

// Inherits only constructors, so its behaviour is the common base class's; the subclass exists to
// be registered under Vespren's implementation ID, as do the next two.
class TGPDPrintDataHelperStrategyService final : public PluginPrintDataHelperStrategyService {
public:
    using PluginPrintDataHelperStrategyService::PluginPrintDataHelperStrategyService;
};
class TGPDPrintDataHelperStrategy final : public PluginPrintDataHelperStrategy {
public:
    using PluginPrintDataHelperStrategy::PluginPrintDataHelperStrategy;
};
class TGPDPrintSetupService final : public PluginPrintSetupService {
public:
    using PluginPrintSetupService::PluginPrintSetupService;
};
// The only print class with overrides. Each of its three calls passes the host's `handled` pointer
// and print data on to the hook of the same name in vespren.
class TGPDPrintSetupProvider final : public PluginPrintSetupProvider {
public:
    using PluginPrintSetupProvider::PluginPrintSetupProvider;
    void SetPrintToFile(int16_t* handled, host::IPrintData* printData) override {
        vespren::SetPrintToFileHook(handled, printData);
    }
    void SetOutputOptions(int16_t* handled, host::IPrintData* printData) override {
        vespren::SetOutputOptionsHook(handled, printData);
    }
    void SetPageSelection(int16_t* handled, host::IPrintData* printData, host::IPrintPageSelection* pages) override {
        vespren::SetPageSelectionHook(handled, printData, pages);
    }
};

// "Vespren:PrintInsertPSProcService", the insertion service's provider.
class TGPDPrintInsertPSService final : public PluginServiceProvider {
public:
    // Registers under the host's insertion service with the name shown and a false final argument,
    // passed to PluginServiceProvider as is.
    explicit TGPDPrintInsertPSService(host::IPMUnknown* boss)
        : PluginServiceProvider(boss, host::kPrintInsertPSProcService, "PrintInsertPSProcService", false) {}
};

// Implements the host's insertion interface directly on CPMUnknown instead of through a common
// base class.
class TGPDPrintInsertPSProcProvider final : public host::CPMUnknown<host::IPrintInsertPSProcProvider> {
public:
    explicit TGPDPrintInsertPSProcProvider(host::IPMUnknown* boss) : CPMUnknown(boss) {}
    // Does nothing; it only fills its slot in the interface, as does Reserved2.
    void Reserved1() override {}
    // A null name pointer is ignored.
    void GetName(host::PMString* name) override {
        if (name != nullptr) name->SetString("TGPDPrintInsertPSProcProvider");
    }
    void Reserved2() override {}
    // Kind, flag and writer go unchanged to InsertPostScriptHook, along with the host's `handled`
    // pointer.
    void InsertPostScript(uint8_t* handled, int32_t kind, int32_t flag, host::IPostScriptWriter* writer) override {
        vespren::InsertPostScriptHook(handled, kind, flag, writer);
    }
};

namespace {
// Each constant ties one class to its implementation ID from plugin_ids.h, the same IDs the
// resource table binds to the print-hook bosses' interfaces.
const ImplementationRegistration<TGPDPrintDataHelperStrategyService> gStrategyServiceRegistration(
    vespren::kTGPDPrintDataHelperStrategyServiceImpl);
const ImplementationRegistration<TGPDPrintDataHelperStrategy> gStrategyRegistration(
    vespren::kTGPDPrintDataHelperStrategyImpl);
const ImplementationRegistration<TGPDPrintSetupService> gPrintSetupServiceRegistration(
    vespren::kTGPDPrintSetupServiceImpl);
const ImplementationRegistration<TGPDPrintSetupProvider> gPrintSetupProviderRegistration(
    vespren::kTGPDPrintSetupProviderImpl);
const ImplementationRegistration<TGPDPrintInsertPSService> gPrintInsertPSServiceRegistration(
    vespren::kTGPDPrintInsertPSServiceImpl);
const ImplementationRegistration<TGPDPrintInsertPSProcProvider> gPrintInsertPSProviderRegistration(
    vespren::kTGPDPrintInsertPSProcProviderImpl);
}  // namespace
