/*
 * Sets up the plug-in's print services. Each service provider builds its name from the plug-in
 * identity, a separator ":" and an optional class prefix. The print-data helper strategy claims
 * only a fixed set of selectors, and only while the hooks are active.
 */
#include "common/print_hooks.h"

#include <array>
#include <string>

#include "common/hooks_active.h"
#include "common/plugin_identity.h"
#include "host/pm_string.h"

namespace {

// Print-data selectors the plug-in's own export answers for.
constexpr std::array<int32_t, 7> kHandledSelectors{30, 32, 33, 34, 35, 61, 118};

// The host asks about every selector on every export: answered by one look-up.
constexpr int32_t kSelectorTableSize = 128;
// The table is built at compile time. A listed selector of 128 or more stops the build instead of
// writing past the table.
constexpr std::array<bool, kSelectorTableSize> kHandledTable = [] {
    std::array<bool, kSelectorTableSize> table{};
    for (int32_t selector : kHandledSelectors) table[static_cast<size_t>(selector)] = true;
    return table;
}();

}  // namespace

PluginServiceProvider::PluginServiceProvider(host::IPMUnknown* boss, host::ServiceID service, const char* namePart,
                                             bool withClassPrefix)
    : CServiceProvider(boss), service_(service), namePart_(namePart), withClassPrefix_(withClassPrefix) {}

PluginServiceProvider::~PluginServiceProvider() = default;

// The name is built as "<plugin name>:" plus, when withClassPrefix_ is set, the class prefix, then
// namePart_.
void PluginServiceProvider::GetName(host::PMString* name) {
    if (name == nullptr) return;
    const PluginIdentity& self = ThisPlugIn();
    std::string text = std::string(self.name) + ":";
    if (withClassPrefix_) text += self.classPrefix;
    text += namePart_;
    name->SetString(text);
}

PluginPrintDataHelperStrategyService::PluginPrintDataHelperStrategyService(host::IPMUnknown* boss)
    : PluginServiceProvider(boss, host::kPrintDataHelperStrategyService, "PrintDataHelperStrategyService", false) {}

PluginPrintSetupService::PluginPrintSetupService(host::IPMUnknown* boss)
    : PluginServiceProvider(boss, host::kPrintSetupService, "PrintSetupService", true) {}

// The range check comes before the table look-up, so negative or large selectors are rejected
// without indexing. HooksActive is asked only for listed selectors.
bool PluginPrintDataHelperStrategy::IsHandled(const host::IPrintData*, int32_t selector) const {
    return selector >= 0 && selector < kSelectorTableSize && kHandledTable[static_cast<size_t>(selector)] &&
           HooksActive();
}

PluginPrintSetupProvider::~PluginPrintSetupProvider() = default;
