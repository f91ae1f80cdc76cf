// Plenwise's own steps inside the shared start-up and shutdown frame, and its idle work.
#include "common/plugin_identity.h"
#include "common/path_block.h"
#include "host/alert.h"
#include "plenwise_prefs.h"
#include "run/run_state.h"

void DeliverableStartup() {
    plenwise::ResetRunState();
    plenwise::LoadPlenwisePrefs();
    host::CAlert::InformationAlert(host::PMString("0x11b800kPLNWServerRunning", true));
}

// The last run file's name is a block of the family's memory service, which
// goes with the session.
void DeliverableShutdownFirst() { FreePath(&plenwise::RunState().runFilePath); }

void DeliverableShutdownLast() {}

// Plenwise has no idle work; the interval only tells the host how soon to ask again.
uint32_t DeliverableIdleRun() { return plenwise::OptimiserIdleInterval(); }
