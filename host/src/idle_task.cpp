/*
 * Connects idle tasks to the current host's scheduler and traces each install and uninstall under
 * the task's translated name. With no current host both calls do nothing, and uninstalling a task
 * that is not installed is silent.
 */
#include "host/idle_task.h"

#include "host_internal.h"

namespace host {

void CIdleTask::InstallTask(uint32_t firstDelayMs) {
    Host* host = Host::Current();
    if (host == nullptr) return;
    host->impl().scheduler.InstallTask(this, firstDelayMs);
    host->AddTrace("idle", "task installed: " + host->Translate(TaskName()) + " (first run in " +
                               std::to_string(firstDelayMs) + " ms)");
}

void CIdleTask::UninstallTask() {
    Host* host = Host::Current();
    if (host == nullptr || !host->impl().scheduler.IsInstalled(this)) return;
    host->impl().scheduler.UninstallTask(this);
    host->AddTrace("idle", "task uninstalled: " + host->Translate(TaskName()));
}

}  // namespace host
