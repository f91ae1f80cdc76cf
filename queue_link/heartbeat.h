// The heartbeat: announces this server instance to the job-queue engine when
// it starts, every engine/tickCount timer ticks while it runs, and once more
// with "shuttingDown" when it stops.
#pragma once

#include <cstdint>
#include <string>

// The compact JSON message; `ready` gives "readyForJob", else "shuttingDown".
std::string BuildHeartbeatMessage(bool ready);

// 0 started; -1 already running.
int16_t StartHeartbeat();
// 0 stopped (after the last post); -1 not running.
int16_t StopHeartbeat();
bool HeartbeatRunning();

// The timer callback.
int32_t HeartbeatTick(void* unused);
