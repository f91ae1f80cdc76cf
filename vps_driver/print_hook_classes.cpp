// Vespren's print-hook classes: the shells the host calls during every print
// or export. Their bodies act only while the driver's own element export runs.
#include "common/print_hooks.h"
#include "common/registration.h"
#include "plugin_ids.h"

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
class TGPDPrintSetupProvider final : public PluginPrintSetupProvider {
public:
    using PluginPrintSetupProvider::PluginPrintSetupProvider;
};

namespace {
const ImplementationRegistration<TGPDPrintDataHelperStrategyService> gStrategyServiceRegistration(
    vespren::kTGPDPrintDataHelperStrategyServiceImpl);
const ImplementationRegistration<TGPDPrintDataHelperStrategy> gStrategyRegistration(
    vespren::kTGPDPrintDataHelperStrategyImpl);
const ImplementationRegistration<TGPDPrintSetupService> gPrintSetupServiceRegistration(
    vespren::kTGPDPrintSetupServiceImpl);
const ImplementationRegistration<TGPDPrintSetupProvider> gPrintSetupProviderRegistration(
    vespren::kTGPDPrintSetupProviderImpl);
}  // namespace
