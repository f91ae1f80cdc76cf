/*
 * Brings the plug-in up and down in a fixed order. Startup turns session-interface keeping on,
 * installs the idle task and creates the draw-event handler when the plug-in identity names them,
 * then calls DeliverableStartup. Shutdown turns keeping off first, then runs
 * DeliverableShutdownFirst, unregisters the handler, uninstalls the idle task and calls
 * DeliverableShutdownLast. drawHandler_ is held here until UnregisterDrawHandler or the destructor
 * releases it.
 */
#include "common/startup_shutdown.h"

#include "common/plugin_identity.h"
#include "common/session_interfaces.h"
#include "host/idle_task.h"
#include "host/object_model.h"
#include "host/session.h"

PluginStartupShutdown::~PluginStartupShutdown() {
    if (drawHandler_ != nullptr) drawHandler_->Release();
}

void PluginStartupShutdown::Startup() {
    KeepSessionInterfaces(true);
    const PluginIdentity& self = ThisPlugIn();
    host::ISession* session = host::GetExecutionContextSession();
    if (self.idleTaskInterface.IsValid()) {
        // Without the idle task nothing of the plug-in may run.
        host::InterfacePtr<host::IIdleTask> idleTask(session, self.idleTaskInterface);
        // A missing idle task returns before the draw handler and DeliverableStartup, and keeping
        // stays on.
        if (!idleTask) return;
        idleTask->InstallTask(0);
    }
    if (self.drawHandlerClass.IsValid()) CreateAndRegisterDrawHandler();
    DeliverableStartup();
}

void PluginStartupShutdown::CreateAndRegisterDrawHandler() {
    host::ISession* session = host::GetExecutionContextSession();
    {
        // This dispatcher is released at the scope's end, before the handler is created; a fresh
        // one is fetched for registering.
        host::InterfacePtr<host::IDrwEvtDispatcher> dispatcher(session, host::IID_IDRWEVTDISPATCHER);
        if (dispatcher) dispatcher->InitService(host::kDrawEventServiceNumber);
    }
    drawHandler_ = host::CreateObjectAs<host::IDrwEvtHandler>(ThisPlugIn().drawHandlerClass, host::IID_IDRWEVTHANDLER);
    // A failed creation leaves drawHandler_ null, which the later calls skip.
    if (drawHandler_ == nullptr) return;
    host::InterfacePtr<host::IDrwEvtDispatcher> dispatcher(session, host::IID_IDRWEVTDISPATCHER);
    if (dispatcher) drawHandler_->Register(dispatcher.get());
}

void PluginStartupShutdown::UnregisterDrawHandler() {
    if (drawHandler_ == nullptr) return;
    host::InterfacePtr<host::IDrwEvtDispatcher> dispatcher(host::GetExecutionContextSession(),
                                                           host::IID_IDRWEVTDISPATCHER);
    drawHandler_->UnRegister(dispatcher.get());
    drawHandler_->Release();
    drawHandler_ = nullptr;
}

void PluginStartupShutdown::Shutdown() {
    // Messages and blocks during and after shutdown ask the session afresh.
    KeepSessionInterfaces(false);
    const PluginIdentity& self = ThisPlugIn();
    DeliverableShutdownFirst();
    UnregisterDrawHandler();
    if (self.idleTaskInterface.IsValid()) {
        host::InterfacePtr<host::IIdleTask> idleTask(host::GetExecutionContextSession(), self.idleTaskInterface);
        // A missing idle task here skips DeliverableShutdownLast.
        if (!idleTask) return;
        idleTask->UninstallTask();
    }
    DeliverableShutdownLast();
}
