// The draw-event handler of a plug-in that exports (<P>DrawHandler). It stays
// registered from start-up to shutdown and acts only while the plug-in's own
// export runs.
#pragma once

#include "host/draw_events.h"

class PluginDrawHandler : public host::CPMUnknown<host::IDrwEvtHandler> {
public:
    explicit PluginDrawHandler(host::IPMUnknown* boss) : CPMUnknown(boss) {}
    void Register(host::IDrwEvtDispatcher* dispatcher) override;
    void UnRegister(host::IDrwEvtDispatcher* dispatcher) override;
    int16_t HandleDrawEvent(int32_t eventType, void* eventData) override;
};
