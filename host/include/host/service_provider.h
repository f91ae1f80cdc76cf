// Service providers: a boss that offers host services names itself and lists
// the service IDs it provides. The host finds providers by service ID.
#pragma once

#include <cstdint>
#include <vector>

#include "host/ids.h"
#include "host/pm_unknown.h"

namespace host {

class PMString;

class IK2ServiceProvider : public IPMUnknown {
public:
    // Sets the given string (when it is not null) to the service's name.
    virtual void GetName(PMString* name) = 0;
    virtual ServiceID GetDefaultServiceID() = 0;
    // Two host settings that plug-in providers answer with 0.
    virtual int32_t GetInstantiationPolicy() = 0;
    virtual int32_t GetPrecedence() = 0;
    // A provider of several services lists them all in GetServiceIDs.
    virtual bool HasMultipleIDs() const = 0;
    virtual void GetServiceIDs(std::vector<ServiceID>& serviceIDs) = 0;
    virtual int32_t GetThreadingPolicy() const = 0;
};

// Base of plug-in service providers: the boss glue and a single service ID.
class CServiceProvider : public CPMUnknown<IK2ServiceProvider> {
public:
    explicit CServiceProvider(IPMUnknown* boss) : CPMUnknown(boss) {}

    bool HasMultipleIDs() const override { return false; }
    void GetServiceIDs(std::vector<ServiceID>& serviceIDs) override { serviceIDs.push_back(GetDefaultServiceID()); }
    int32_t GetThreadingPolicy() const override { return 0; }
};

// A new provider boss (counted) for every class registered for the service,
// in registration order.
std::vector<InterfacePtr<IK2ServiceProvider>> QueryServiceProviders(ServiceID service);

}  // namespace host
