// Vespren's own steps inside the shared start-up and shutdown frame, and its idle work.
#include "common/module_messages.h"
#include "common/plugin_identity.h"
#include "host/alert.h"

namespace {
// The idle task's pace while no job runs.
constexpr uint32_t kIdleDelayMs = 500;
}  // namespace

void DeliverableStartup() {
    SetOwnMessageCode();
    host::CAlert::InformationAlert(host::PMString("0x10FD00kTGPDServerRunning", true));
}

void DeliverableShutdownFirst() { ClearOwnMessageCode(); }

void DeliverableShutdownLast() {}

uint32_t DeliverableIdleRun() { return kIdleDelayMs; }
