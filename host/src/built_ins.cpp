// Implementations of the host's own bosses: the session, the workspace, the
// application, the utility boss (script arguments), the draw-event dispatcher
// and timers.
#include <algorithm>
#include <array>

#include "action_manager.h"
#include "boss.h"
#include "host/draw_events.h"
#include "host/pm_string.h"
#include "host/script_args.h"
#include "host/session.h"
#include "host/timer.h"
#include "host/scripting_prefs.h"
#include "host_internal.h"
#include "scripting_prefs.h"

namespace host {
namespace {

Host::Impl& CurrentImpl() { return Host::Current()->impl(); }

// Implementation IDs of the host's own classes.
constexpr ImplementationID kSessionImpl{0x7301};
constexpr ImplementationID kWorkspaceImpl{0x7302};
constexpr ImplementationID kApplicationImpl{0x7303};
constexpr ImplementationID kScriptArgsImpl{0x7304};
constexpr ImplementationID kDispatcherImpl{0x7305};
constexpr ImplementationID kTimerImpl{0x7306};

class SessionImpl final : public CPMUnknown<ISession> {
public:
    using CPMUnknown::CPMUnknown;
    IPMUnknown* QueryWorkspace() const override {
        Boss* ws = CurrentImpl().workspace;
        return ws != nullptr ? ws->QueryInterface(IID_IWORKSPACE) : nullptr;
    }
    IPMUnknown* QueryApplication() const override {
        Boss* app = CurrentImpl().application;
        return app != nullptr ? app->QueryInterface(IID_IAPPLICATION) : nullptr;
    }
};

class WorkspaceImpl final : public CPMUnknown<IWorkspace> {
public:
    using CPMUnknown::CPMUnknown;
    IDataBase* GetDataBase() const override { return &CurrentImpl().workspaceDb; }
};

class ApplicationImpl final : public CPMUnknown<IApplication> {
public:
    using CPMUnknown::CPMUnknown;
    const char* GetApplicationName() const override { return "vdphost"; }
    IPMUnknown* QueryActionManager() const override {
        if (CurrentImpl().options.withholdActionManager) return nullptr;
        return QueryInterface(IID_IACTIONMANAGER);
    }
};

class ScriptArgsImpl final : public CPMUnknown<IScriptArgs> {
public:
    using CPMUnknown::CPMUnknown;
    void Clear() override { args_.clear(); }
    void Set(const PMString& name, const PMString& value) override {
        for (auto& [n, v] : args_) {
            if (n == name) {
                v = value;
                return;
            }
        }
        args_.emplace_back(name, value);
    }
    std::vector<std::pair<PMString, PMString>> GetAll() const override { return args_; }

private:
    std::vector<std::pair<PMString, PMString>> args_;
};

class DispatcherImpl final : public CPMUnknown<IDrwEvtDispatcher> {
public:
    using CPMUnknown::CPMUnknown;
    void InitService(uint32_t service) override {
        auto& services = CurrentImpl().drawServices;
        if (std::find(services.begin(), services.end(), service) == services.end()) services.push_back(service);
    }
    void RegisterHandler(int32_t eventType, IDrwEvtHandler* handler, int32_t priority) override {
        CurrentImpl().drawHandlers.push_back({eventType, handler, priority});
        CurrentImpl().AddTrace("draw", "handler registered for draw event " + std::to_string(eventType) +
                                           " with priority " + std::to_string(priority));
    }
    void UnRegisterHandler(int32_t eventType, IDrwEvtHandler* handler) override {
        auto& handlers = CurrentImpl().drawHandlers;
        auto it = std::find_if(handlers.begin(), handlers.end(), [&](const DrawHandlerRegistration& r) {
            return r.eventType == eventType && r.handler == handler;
        });
        if (it == handlers.end()) return;
        handlers.erase(it);
        CurrentImpl().AddTrace("draw", "handler unregistered for draw event " + std::to_string(eventType));
    }
};

class TimerImpl final : public CPMUnknown<ITimer> {
public:
    using CPMUnknown::CPMUnknown;
    ~TimerImpl() override {
        if (Host::Current() == nullptr) return;
        Host::Impl& host = CurrentImpl();
        if (!host.scheduler.IsTimerArmed(this)) return;
        host.timersReleasedArmed += 1;
        host.AddTrace("timer", "a timer was released while armed; its call is dropped");
        host.scheduler.CancelTimer(this);
    }
    void Arm(TimerCallback callback, uint32_t delayMs, void* data) override {
        if (callback != nullptr) CurrentImpl().scheduler.ArmTimer(this, callback, data, delayMs);
    }
    void Cancel() override { CurrentImpl().scheduler.CancelTimer(this); }
};

constexpr std::array kSessionInterfaces{
    InterfaceBinding{IID_ISESSION, kSessionImpl},
    InterfaceBinding{IID_IDRWEVTDISPATCHER, kDispatcherImpl},
};
constexpr std::array kWorkspaceInterfaces{
    InterfaceBinding{IID_IWORKSPACE, kWorkspaceImpl},
    InterfaceBinding{IID_ISCRIPTINGPREFS, kScriptingPrefsImpl},
};
constexpr std::array kApplicationInterfaces{
    InterfaceBinding{IID_IAPPLICATION, kApplicationImpl},
    InterfaceBinding{IID_IACTIONMANAGER, kActionManagerImpl},
    InterfaceBinding{IID_IMENUMANAGER, kMenuManagerImpl},
};
constexpr std::array kUtilsInterfaces{InterfaceBinding{IID_ISCRIPTARGS, kScriptArgsImpl}};
constexpr std::array kTimerInterfaces{InterfaceBinding{IID_ITIMER, kTimerImpl}};

constexpr std::array kBosses{
    BossDefinition{kSessionBoss, kSessionInterfaces},
    BossDefinition{kWorkspaceBoss, kWorkspaceInterfaces},
    BossDefinition{kApplicationBoss, kApplicationInterfaces},
    BossDefinition{kUtilsBoss, kUtilsInterfaces},
    BossDefinition{kTimerBoss, kTimerInterfaces},
};

}  // namespace

void RegisterBuiltInImplementations(IImplementationRegistry& registry) {
    registry.Add(ScriptingPrefsRegistration());
    registry.Add(MakeRegistrationEntry<SessionImpl>(kSessionImpl));
    registry.Add(MakeRegistrationEntry<WorkspaceImpl>(kWorkspaceImpl));
    registry.Add(MakeRegistrationEntry<ApplicationImpl>(kApplicationImpl));
    registry.Add(MakeRegistrationEntry<ScriptArgsImpl>(kScriptArgsImpl));
    registry.Add(MakeRegistrationEntry<DispatcherImpl>(kDispatcherImpl));
    registry.Add(MakeRegistrationEntry<TimerImpl>(kTimerImpl));
    registry.Add(ActionManagerRegistration());
    registry.Add(MenuManagerRegistration());
}

const ResourceTable& BuiltInResources() {
    static const ResourceTable table{"host", 0, kBosses, {}, {}, {}};
    return table;
}

IDataBase* GetDataBase(const IPMUnknown* object) {
    Boss* boss = Boss::From(object);
    return boss != nullptr ? static_cast<IDataBase*>(boss->Database()) : nullptr;
}

IPMUnknown* CreateObject(ClassID cls, PMIID iid) {
    Host* host = Host::Current();
    return host != nullptr ? host->impl().model.CreateObject(cls, iid) : nullptr;
}

IPMUnknown* UtilsBoss::QueryUtils(PMIID iid) {
    Host* host = Host::Current();
    if (host == nullptr || host->impl().utils == nullptr) return nullptr;
    return host->impl().utils->QueryInterface(iid);
}

}  // namespace host
