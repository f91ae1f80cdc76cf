// What a plug-in library hands the host: its implementation registrations and
// its resource table (boss definitions, add-ins, services, strings).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "host/pm_unknown.h"

namespace host {

class IPMStream;

using ImplementationFactory = IPMUnknown* (*)(IPMUnknown* boss);
using ImplementationDeleter = void (*)(IPMUnknown* object);
using ImplementationPersist = void (*)(IPMUnknown* object, IPMStream* stream, ImplementationID id);

// One implementation class. Entries form a singly linked list that static
// initialisers build at library load.
struct RegistrationEntry {
    ImplementationID id;
    ImplementationFactory factory = nullptr;
    ImplementationDeleter deleter = nullptr;
    ImplementationPersist persist = nullptr;  // null for classes that are not persistent
    const RegistrationEntry* next = nullptr;
};

// The entry of a class that is not persistent: made with the boss, destroyed
// through its virtual destructor. Usable in constant initialisation, so a
// plug-in can chain its entries as constants.
template <class T>
constexpr RegistrationEntry MakeRegistrationEntry(ImplementationID id, const RegistrationEntry* next = nullptr) {
    return RegistrationEntry{
        id,
        [](IPMUnknown* boss) -> IPMUnknown* { return new (std::nothrow) T(boss); },
        [](IPMUnknown* object) { delete static_cast<T*>(object); },
        nullptr,
        next,
    };
}

struct InterfaceBinding {
    PMIID iid;
    ImplementationID impl;
};

// A boss class the plug-in defines.
struct BossDefinition {
    ClassID cls;
    std::span<const InterfaceBinding> interfaces;
};

// Interfaces the plug-in adds to a class defined elsewhere (the session above all).
struct AddInDefinition {
    ClassID cls;
    std::span<const InterfaceBinding> interfaces;
};

// A boss class that provides a host service.
struct ServiceRegistration {
    ServiceID service;
    ClassID cls;
};

struct StringEntry {
    const char* key;
    const char* text;
};

struct ResourceTable {
    const char* name = "";
    uint32_t pluginId = 0;
    std::span<const BossDefinition> bosses;
    std::span<const AddInDefinition> addIns;
    std::span<const ServiceRegistration> services;
    std::span<const StringEntry> strings;
    // Actions the plug-in declares; the action manager knows them.
    std::span<const uint32_t> actions;
};

// The host's table of implementation classes, filled by each plug-in object.
class IImplementationRegistry {
public:
    virtual void Add(const RegistrationEntry& entry) = 0;

protected:
    ~IImplementationRegistry() = default;
};

// The one object a plug-in library exports through GetPlugIn.
class IPlugIn {
public:
    virtual void RegisterImplementations(IImplementationRegistry& registry) const = 0;
    virtual const ResourceTable& Resources() const = 0;

protected:
    ~IPlugIn() = default;
};

// A plug-in object over a registration list and a resource table, as the SDK
// supplies it to every plug-in.
class PlugInObject final : public IPlugIn {
public:
    PlugInObject(const RegistrationEntry* const& head, const ResourceTable& resources)
        : head_(head), resources_(resources) {}
    void RegisterImplementations(IImplementationRegistry& registry) const override {
        for (const RegistrationEntry* e = head_; e != nullptr; e = e->next) registry.Add(*e);
    }
    const ResourceTable& Resources() const override { return resources_; }

private:
    const RegistrationEntry* const& head_;  // read at registration time, after static init
    const ResourceTable& resources_;
};

}  // namespace host

// The single export of every plug-in library.
extern "C" host::IPlugIn* GetPlugIn();
using GetPlugInFunction = host::IPlugIn* (*)();
