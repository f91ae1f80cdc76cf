#include "common/print_hooks.h"

#include <array>
#include <string>

#include "common/hooks_active.h"
#include "common/plugin_identity.h"
#include "host/pm_string.h"

namespace {

// Print-data selectors the plug-in's own export answers for.
constexpr std::array<int32_t, 7> kHandledSelectors{30, 32, 33, 34, 35, 61, 118};

}  // namespace

PluginServiceProvider::PluginServiceProvider(host::IPMUnknown* boss, host::ServiceID service, const char* namePart,
                                             bool withClassPrefix)
    : CServiceProvider(boss), service_(service), namePart_(namePart), withClassPrefix_(withClassPrefix) {}

PluginServiceProvider::~PluginServiceProvider() = default;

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

bool PluginPrintDataHelperStrategy::IsHandled(const host::IPrintData*, int32_t selector) const {
    if (!HooksActive()) return false;
    for (int32_t handled : kHandledSelectors)
        if (handled == selector) return true;
    return false;
}

PluginPrintSetupProvider::~PluginPrintSetupProvider() = default;
