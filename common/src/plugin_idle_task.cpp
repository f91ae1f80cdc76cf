/*
 * Idle task that runs DeliverableIdleRun and takes its name from the plug-in identity.
 */
#include "common/plugin_idle_task.h"

#include "common/plugin_identity.h"

uint32_t PluginIdleTask::RunTask(uint32_t, void*) { return DeliverableIdleRun(); }

const char* PluginIdleTask::TaskName() { return ThisPlugIn().idleTaskNameKey; }
