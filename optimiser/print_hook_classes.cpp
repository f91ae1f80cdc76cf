// Plenwise's print-hook classes: the shells the host calls during every print
// or export. Their bodies act only while Plenwise exports one of its runs.
#include "common/print_hooks.h"
#include "common/registration.h"
#include "print_hook_ids.h"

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
class PLNWPrintSetupProvider final : public PluginPrintSetupProvider {
public:
    using PluginPrintSetupProvider::PluginPrintSetupProvider;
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
