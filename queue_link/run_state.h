// Jolex's process-wide run state, reset at every start-up. The third item of
// that state, the Config flag that selects the base folder, is kept with the
// family's folder choice (common/config_folder.h) and reset with the rest.
#pragma once

#include <cstdint>

struct JolexRunState {
    // The first idle run has made its one automatic start of heartbeat and watcher.
    bool autoStarted = false;
    // Timer ticks since the last periodic heartbeat.
    int32_t heartbeatTicks = 0;
};

JolexRunState& RunState();
void ResetJolexRunState();
