// Jolex's process-wide run state, reset at every start-up.
#pragma once

#include <cstdint>

struct JolexRunState {
    // The first idle run has made its one automatic start of heartbeat and watcher.
    bool autoStarted = false;
    // Timer ticks since the last periodic heartbeat.
    int32_t heartbeatTicks = 0;
    // Set when the application's "Plug-Ins"/"Corvane"/"Config" folder exists; it
    // moves every file Jolex keeps from the roaming folder into the application.
    bool configFolder = false;
};

JolexRunState& RunState();
void ResetJolexRunState();
