// Jolex's start-up, shutdown and idle steps (the shared frame calls the
// Deliverable* hooks of common/plugin_identity.h).
#pragma once

#include <cstdint>

// Lets the job scripts that the launcher runs interact with all: the first
// start-up step, before the frame looks for the idle task.
void AllowScriptsToInteract();
// Stops the folder watcher and the heartbeat when they still run: a shutdown
// that found no idle task must not leave timers calling into an unloaded
// library.
void StopPeriodicWork();
// The first run starts the heartbeat and the watcher as their autoStart
// settings say; every run answers 500 ms.
uint32_t JolexIdleRun();
