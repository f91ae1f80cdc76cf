// The start-up/shutdown service every plug-in registers (<P>StartupShutdown):
// the shared frame around each deliverable's own steps.
#pragma once

#include "host/draw_events.h"
#include "host/startup_shutdown.h"

class PluginStartupShutdown : public host::CPMUnknown<host::IStartupShutdownService> {
public:
    explicit PluginStartupShutdown(host::IPMUnknown* boss) : CPMUnknown(boss) {}
    ~PluginStartupShutdown() override;

    void Startup() override;
    void Shutdown() override;

    host::IDrwEvtHandler* DrawHandler() const { return drawHandler_; }

private:
    void CreateAndRegisterDrawHandler();
    void UnregisterDrawHandler();

    host::IDrwEvtHandler* drawHandler_ = nullptr;  // counted; from start-up to shutdown
};
