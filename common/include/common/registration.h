// Registration of implementation classes: each registration object, made by a
// static initialiser when the library loads, puts its entry at the head of the
// library's registration list, which the plug-in object hands to the host.
#pragma once

#include <new>

#include "host/plugin.h"
#include "host/pm_stream.h"

// Head of this library's registration list.
const host::RegistrationEntry*& RegistrationListHead();

// The plug-in object that GetPlugIn returns.
host::IPlugIn* ThisPlugInObject(const host::ResourceTable& resources);

enum class Persistence { kNone, kPersistent };

template <class T, Persistence persistence = Persistence::kNone>
class ImplementationRegistration {
public:
    explicit ImplementationRegistration(uint32_t implementationId) {
        entry_.id = host::ImplementationID{implementationId};
        entry_.factory = [](host::IPMUnknown* boss) -> host::IPMUnknown* { return new (std::nothrow) T(boss); };
        entry_.deleter = [](host::IPMUnknown* object) { delete static_cast<T*>(object); };
        if constexpr (persistence == Persistence::kPersistent) {
            entry_.persist = [](host::IPMUnknown* object, host::IPMStream* stream, host::ImplementationID id) {
                static_cast<T*>(object)->ReadWrite(stream, id);
            };
        }
        entry_.next = RegistrationListHead();
        RegistrationListHead() = &entry_;
    }
    ImplementationRegistration(const ImplementationRegistration&) = delete;
    ImplementationRegistration& operator=(const ImplementationRegistration&) = delete;

private:
    host::RegistrationEntry entry_;
};
