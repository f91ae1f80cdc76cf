// Plenwise's own steps inside the shared start-up and shutdown frame, and its idle work.
#include "common/plugin_identity.h"
#include "host/alert.h"
#include "plenwise_prefs.h"
#include "run/run_state.h"

void DeliverableStartup() {
    plenwise::ResetRunState();
    plenwise::LoadPlenwisePrefs();
    host::CAlert::InformationAlert(host::PMString("0x11b800kPLNWServerRunning", true));
}

void DeliverableShutdownFirst() {}

void DeliverableShutdownLast() {}

// Plenwise has no idle work; the interval only tells the host how soon to ask again.
uint32_t DeliverableIdleRun() { return plenwise::OptimiserIdleInterval(); }
