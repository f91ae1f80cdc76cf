/*
 * Gathers the current host's providers of one service in registration order, empty when no host is
 * current.
 */
#include "host/service_provider.h"

#include "host_internal.h"

namespace host {

std::vector<InterfacePtr<IK2ServiceProvider>> QueryServiceProviders(ServiceID service) {
    std::vector<InterfacePtr<IK2ServiceProvider>> providers;
    Host* host = Host::Current();
    if (host == nullptr) return providers;
    ObjectModel& model = host->impl().model;
    providers.reserve(model.ProvidersOf(service).size());
    model.MakeServiceProviders(service, [&](IPMUnknown* provider) {
        // The cast holds because MakeServiceProviders asks each provider for
        // IID_IK2SERVICEPROVIDER.
        providers.emplace_back(static_cast<IK2ServiceProvider*>(provider));
    });
    return providers;
}

}  // namespace host
