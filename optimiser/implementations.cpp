// Plenwise's implementation classes, registered with the host when the library loads.
#include "common/registration.h"
#include "common/startup_shutdown.h"
#include "common/plugin_idle_task.h"
#include "common/app_prefs.h"
#include "common/plugin_module.h"
#include "common/draw_handler.h"
#include "host/draw_events.h"
#include "host/session.h"
#include "plugin_ids.h"
#include "run/export_run.h"

class PLNWStartupShutdown final : public PluginStartupShutdown {
public:
    using PluginStartupShutdown::PluginStartupShutdown;
};
class PLNWIdleTask final : public PluginIdleTask {
public:
    using PluginIdleTask::PluginIdleTask;
};
class PLNWAppPrefs final : public PluginAppPrefs {
public:
    using PluginAppPrefs::PluginAppPrefs;
};
class PLNWModule final : public PluginModule {
public:
    using PluginModule::PluginModule;
};
class PLNWDrawHandler final : public PluginDrawHandler {
public:
    using PluginDrawHandler::PluginDrawHandler;
    int16_t HandleDrawEvent(int32_t eventType, void* eventData) override {
        // Returns 0 without consulting DecideDrawEvent while hooks are off or the event has no
        // data, so draw events are decided only while hooks are active.
        if (!plenwise::RunState().hooks.hooksActive || eventData == nullptr) return 0;
        const auto* data = static_cast<const host::DrawEventData*>(eventData);
        // An event without a drawn object is likewise answered 0.
        if (data->object == nullptr) return 0;
        // The object becomes a UIDRef built from its own database and UID. DecideDrawEvent takes
        // it along with the event type and flags.
        const host::UIDRef item(host::GetDataBase(data->object), host::GetUID(data->object));
        return plenwise::DecideDrawEvent(eventType, item, data->flags);
    }
};

namespace {
// Namespace-scope constants, so each class is registered during static initialisation as the
// library loads. Of these, only the app preferences are persistent.
const ImplementationRegistration<PLNWStartupShutdown> gStartupShutdownRegistration(plenwise::kPLNWStartupShutdownImpl);
const ImplementationRegistration<PLNWIdleTask> gIdleTaskRegistration(plenwise::kPLNWIdleTaskImpl);
const ImplementationRegistration<PLNWAppPrefs, Persistence::kPersistent> gAppPrefsRegistration(plenwise::kPLNWAppPrefsImpl);
const ImplementationRegistration<PLNWModule> gModuleRegistration(plenwise::kPLNWModuleImpl);
const ImplementationRegistration<PLNWDrawHandler> gDrawHandlerRegistration(plenwise::kPLNWDrawHandlerImpl);
}  // namespace
