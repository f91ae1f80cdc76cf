#include "host/service_provider.h"

#include "host_internal.h"

namespace host {

std::vector<InterfacePtr<IK2ServiceProvider>> QueryServiceProviders(ServiceID service) {
    std::vector<InterfacePtr<IK2ServiceProvider>> providers;
    Host* host = Host::Current();
    if (host == nullptr) return providers;
    ObjectModel& model = host->impl().model;
    const auto& entries = model.ProvidersOf(service);
    providers.reserve(entries.size());
    for (const ObjectModel::ServiceProvider& entry : entries) {
        auto* provider = static_cast<IK2ServiceProvider*>(model.CreateObject(entry.cls, IID_IK2SERVICEPROVIDER));
        if (provider != nullptr) providers.emplace_back(provider);
    }
    return providers;
}

}  // namespace host
