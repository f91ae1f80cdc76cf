// Jolex's implementation classes, registered with the host when the library loads.
#include "common/registration.h"
#include "common/startup_shutdown.h"
#include "common/plugin_idle_task.h"
#include "common/app_prefs.h"
#include "common/plugin_module.h"
#include "plugin_ids.h"
#include "startup_steps.h"

// At start-up, scripts are allowed to interact before the base start-up runs; at shutdown, the
// base shutdown runs first and periodic work is stopped after it.
class JolexStartupShutdown final : public PluginStartupShutdown {
public:
    using PluginStartupShutdown::PluginStartupShutdown;
    void Startup() override {
        AllowScriptsToInteract();
        PluginStartupShutdown::Startup();
    }
    void Shutdown() override {
        PluginStartupShutdown::Shutdown();
        StopPeriodicWork();
    }
};
// The idle task, app prefs and module classes add nothing to their bases; they give the plug-in's
// own implementation IDs classes to register.
class JolexIdleTask final : public PluginIdleTask {
public:
    using PluginIdleTask::PluginIdleTask;
};
class JolexAppPrefs final : public PluginAppPrefs {
public:
    using PluginAppPrefs::PluginAppPrefs;
};
class JolexModule final : public PluginModule {
public:
    using PluginModule::PluginModule;
};

namespace {
// Each registration object ties a class to its implementation ID during static initialization;
// only the app prefs are registered as persistent.
const ImplementationRegistration<JolexStartupShutdown> gStartupShutdownRegistration(jolex::kJolexStartupShutdownImpl);
const ImplementationRegistration<JolexIdleTask> gIdleTaskRegistration(jolex::kJolexIdleTaskImpl);
const ImplementationRegistration<JolexAppPrefs, Persistence::kPersistent> gAppPrefsRegistration(jolex::kJolexAppPrefsImpl);
const ImplementationRegistration<JolexModule> gModuleRegistration(jolex::kJolexModuleImpl);
}  // namespace
