// A plug-in made inside a test: classes, session add-ins and strings declared
// in code, handed to the host without a library.
#pragma once

#include <deque>
#include <new>
#include <string>
#include <vector>

#include "host/plugin.h"
#include "host/pm_stream.h"

namespace vdptest {

class FakePlugIn final : public host::IPlugIn {
public:
    explicit FakePlugIn(std::string name = "FakePlugIn") : name_(std::move(name)) {}

    // Registers T under id. The factory builds a T from the boss with nothrow new, so a failed
    // allocation yields null instead of throwing. The deleter casts back to T so that T's own
    // destructor runs.
    template <class T>
    FakePlugIn& Implementation(uint32_t id, bool persistent = false) {
        // The empty braces value-initialize the entry, so fields left unset, such as persist,
        // start out empty.
        host::RegistrationEntry e{};
        e.id = host::ImplementationID{id};
        e.factory = [](host::IPMUnknown* boss) -> host::IPMUnknown* { return new (std::nothrow) T(boss); };
        e.deleter = [](host::IPMUnknown* object) { delete static_cast<T*>(object); };
        // The requires-expression checks at compile time whether T has ReadWrite(stream, id).
        // persist is set only when it does and persistent is true, so a T without ReadWrite still
        // compiles and the flag is ignored.
        if constexpr (requires(T& t, host::IPMStream* s, host::ImplementationID i) { t.ReadWrite(s, i); }) {
            if (persistent)
                e.persist = [](host::IPMUnknown* o, host::IPMStream* s, host::ImplementationID i) {
                    static_cast<T*>(o)->ReadWrite(s, i);
                };
        }
        entries_.push_back(e);
        return *this;
    }
    // An entry made elsewhere (host::MakeRegistrationEntry, say).
    FakePlugIn& Entry(const host::RegistrationEntry& e) {
        entries_.push_back(e);
        return *this;
    }
    FakePlugIn& Class(uint32_t cls, std::vector<host::InterfaceBinding> interfaces);
    FakePlugIn& AddIn(host::ClassID cls, std::vector<host::InterfaceBinding> interfaces);
    FakePlugIn& Service(host::ServiceID service, uint32_t cls);
    FakePlugIn& String(const char* key, const char* text);

    void RegisterImplementations(host::IImplementationRegistry& registry) const override;
    const host::ResourceTable& Resources() const override;

private:
    std::string name_;
    std::vector<host::RegistrationEntry> entries_;
    // A deque rather than a vector, so that storing a new list never moves the earlier ones that
    // Class and AddIn built definitions from via bindings_.back().
    std::deque<std::vector<host::InterfaceBinding>> bindings_;  // stable addresses
    std::vector<host::BossDefinition> bosses_;
    std::vector<host::AddInDefinition> addIns_;
    std::vector<host::ServiceRegistration> services_;
    std::vector<host::StringEntry> strings_;
    // Mutable because the const Resources fills it. It holds the table that Resources hands out by
    // reference.
    mutable host::ResourceTable table_;
};

}  // namespace vdptest
