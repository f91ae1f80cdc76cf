// Foldwright's implementation classes, registered with the host when the library loads.
#include "common/registration.h"
#include "common/startup_shutdown.h"
#include "common/app_prefs.h"
#include "common/plugin_module.h"
#include "plugin_ids.h"

// None of the three classes adds anything to its shared base. Each gives its implementation a
// distinct type to register.
class FLDWStartupShutdown final : public PluginStartupShutdown {
public:
    using PluginStartupShutdown::PluginStartupShutdown;
};
class FLDWAppPrefs final : public PluginAppPrefs {
public:
    using PluginAppPrefs::PluginAppPrefs;
};
class FLDWModule final : public PluginModule {
public:
    using PluginModule::PluginModule;
};

namespace {
// Static objects, so registration happens during library initialisation, before any host call.
const ImplementationRegistration<FLDWStartupShutdown> gStartupShutdownRegistration(foldwright::kFLDWStartupShutdownImpl);
// Only the preferences implementation is registered as persistent.
const ImplementationRegistration<FLDWAppPrefs, Persistence::kPersistent> gAppPrefsRegistration(foldwright::kFLDWAppPrefsImpl);
const ImplementationRegistration<FLDWModule> gModuleRegistration(foldwright::kFLDWModuleImpl);
}  // namespace
