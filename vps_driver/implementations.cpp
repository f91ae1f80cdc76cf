// Vespren's implementation classes, registered with the host when the library loads.
#include "common/registration.h"
#include "common/startup_shutdown.h"
#include "common/plugin_idle_task.h"
#include "common/app_prefs.h"
#include "common/plugin_module.h"
#include "common/draw_handler.h"
#include "page_pass/export_hooks.h"
#include "plugin_ids.h"

// Thin final subclasses that inherit their bases' constructors, so that the registrations below
// can name them under Vespren's implementation IDs.
class TGPDStartupShutdown final : public PluginStartupShutdown {
public:
    using PluginStartupShutdown::PluginStartupShutdown;
};
class TGPDIdleTask final : public PluginIdleTask {
public:
    using PluginIdleTask::PluginIdleTask;
};
class TGPDAppPrefs final : public PluginAppPrefs {
public:
    using PluginAppPrefs::PluginAppPrefs;
};
class TGPDModule final : public PluginModule {
public:
    using PluginModule::PluginModule;
};
class TGPDDrawHandler final : public PluginDrawHandler {
public:
    using PluginDrawHandler::PluginDrawHandler;
    // Every draw event goes to the element export hook, and its result is returned unchanged.
    int16_t HandleDrawEvent(int32_t eventType, void* eventData) override {
        return vespren::ElementDrawEventHook(eventType, eventData);
    }
};

namespace {
const ImplementationRegistration<TGPDStartupShutdown> gStartupShutdownRegistration(vespren::kTGPDStartupShutdownImpl);
const ImplementationRegistration<TGPDIdleTask> gIdleTaskRegistration(vespren::kTGPDIdleTaskImpl);
// Of these five registrations, only the app prefs is registered as persistent.
const ImplementationRegistration<TGPDAppPrefs, Persistence::kPersistent> gAppPrefsRegistration(vespren::kTGPDAppPrefsImpl);
const ImplementationRegistration<TGPDModule> gModuleRegistration(vespren::kTGPDModuleImpl);
const ImplementationRegistration<TGPDDrawHandler> gDrawHandlerRegistration(vespren::kTGPDDrawHandlerImpl);
}  // namespace
