// Idle tasks: work the host runs between events, again after the delay that
// each run returns.
#pragma once

#include <cstdint>

#include "host/pm_unknown.h"

namespace host {

class PMString;

class IIdleTask : public IPMUnknown {
public:
    // Returns the delay in milliseconds before the next run.
    virtual uint32_t RunTask(uint32_t appFlags, void* timeCheck) = 0;
    virtual void InstallTask(uint32_t firstDelayMs) = 0;
    virtual void UninstallTask() = 0;
    // String key of the task's name.
    virtual const char* TaskName() = 0;
};

// Base of plug-in idle tasks: queries and counts go to the boss, installing
// hands the task to the host's scheduler.
class CIdleTask : public CPMUnknown<IIdleTask> {
public:
    explicit CIdleTask(IPMUnknown* boss) : CPMUnknown(boss) {}

    void InstallTask(uint32_t firstDelayMs) override;
    void UninstallTask() override;
};

}  // namespace host
