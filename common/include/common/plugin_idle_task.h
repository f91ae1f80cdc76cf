// The idle task every plug-in with idle work registers (<P>IdleTask).
#pragma once

#include "host/idle_task.h"

class PluginIdleTask : public host::CIdleTask {
public:
    explicit PluginIdleTask(host::IPMUnknown* boss) : CIdleTask(boss) {}
    uint32_t RunTask(uint32_t appFlags, void* timeCheck) override;
    const char* TaskName() override;
};
