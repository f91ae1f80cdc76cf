// Plenwise's own steps inside the shared start-up and shutdown frame, and its idle work.
#include "common/plugin_identity.h"
#include "host/alert.h"
#include "plenwise_prefs.h"

namespace {
// Plenwise has no idle work of its own; it only keeps the task alive.
constexpr uint32_t kIdleDelayMs = 500;
}  // namespace

void DeliverableStartup() {
    plenwise::LoadPlenwisePrefs();
    host::CAlert::InformationAlert(host::PMString("0x11b800kPLNWServerRunning", true));
}

void DeliverableShutdownFirst() {}

void DeliverableShutdownLast() {}

uint32_t DeliverableIdleRun() { return kIdleDelayMs; }
