#include "host/idle_task.h"

#include "host_internal.h"

namespace host {

CIdleTask::~CIdleTask() = default;

IPMUnknown* CIdleTask::QueryInterface(PMIID iid) const {
    if (boss_ == nullptr) return nullptr;
    if (iid == IID_IPMUNKNOWN) {
        boss_->AddRef();
        return boss_;
    }
    return boss_->QueryInterface(iid);
}

int32_t CIdleTask::AddRef() const { return boss_ != nullptr ? boss_->AddRef() : 0; }

int32_t CIdleTask::Release() const { return boss_ != nullptr ? boss_->Release() : 0; }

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
