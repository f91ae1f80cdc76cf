#include "host/service_provider.h"

#include "host_internal.h"

namespace host {

IPMUnknown* CServiceProvider::QueryInterface(PMIID iid) const {
    if (boss_ == nullptr) return nullptr;
    if (iid == IID_IPMUNKNOWN) {
        boss_->AddRef();
        return boss_;
    }
    return boss_->QueryInterface(iid);
}

int32_t CServiceProvider::AddRef() const { return boss_ != nullptr ? boss_->AddRef() : 0; }

int32_t CServiceProvider::Release() const { return boss_ != nullptr ? boss_->Release() : 0; }

std::vector<InterfacePtr<IK2ServiceProvider>> QueryServiceProviders(ServiceID service) {
    std::vector<InterfacePtr<IK2ServiceProvider>> providers;
    Host* host = Host::Current();
    if (host == nullptr) return providers;
    ObjectModel& model = host->impl().model;
    for (const ObjectModel::ServiceProvider& entry : model.ServiceProviders(service)) {
        auto* provider = static_cast<IK2ServiceProvider*>(model.CreateObject(entry.cls, IID_IK2SERVICEPROVIDER));
        if (provider != nullptr) providers.emplace_back(provider);
    }
    return providers;
}

}  // namespace host
