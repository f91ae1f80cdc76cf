// Registration of implementation classes: each registration object, made by a
// static initialiser when the library loads, puts its entry at the head of the
// library's registration list, which the plug-in object hands to the host.
#pragma once

#include <cstddef>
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
        entry_.size = []() -> size_t { return sizeof(T); };
        // The host may keep the object inside its boss's own storage, as it
        // keeps its own classes': every page item of every merged record makes
        // its tag data when it is first asked about, and a block of its own
        // for each, made and freed again when the record is rolled back, cost
        // more than the object's whole work in the page pass.
        if constexpr (alignof(T) <= alignof(std::max_align_t)) {
            entry_.construct = [](void* place, host::IPMUnknown* boss) -> host::IPMUnknown* {
                return new (place) T(boss);
            };
            entry_.destroy = [](host::IPMUnknown* object) { static_cast<T*>(object)->~T(); };
        }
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
