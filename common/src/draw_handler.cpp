#include "common/draw_handler.h"

#include "common/plugin_identity.h"

namespace {
constexpr int32_t kHandlerPriority = 1;
}

void PluginDrawHandler::Register(host::IDrwEvtDispatcher* dispatcher) {
    if (dispatcher == nullptr) return;
    for (int32_t event : ThisPlugIn().drawEvents) dispatcher->RegisterHandler(event, this, kHandlerPriority);
}

void PluginDrawHandler::UnRegister(host::IDrwEvtDispatcher* dispatcher) {
    if (dispatcher == nullptr) return;
    for (int32_t event : ThisPlugIn().drawEvents) dispatcher->UnRegisterHandler(event, this);
}

int16_t PluginDrawHandler::HandleDrawEvent(int32_t, void*) {
    // Outside the plug-in's own export every event is the host's to draw; the
    // export steers events only once it sets the hooks active.
    return 0;
}
