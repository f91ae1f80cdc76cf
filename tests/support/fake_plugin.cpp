/*
 * Builder methods that collect a fake plug-in's declarations and return *this so calls can be
 * chained. Class and AddIn store each interface list in the deque bindings_, so each definition is
 * built from bindings_.back(), a list that a later push_back on a deque does not move.
 * RegisterImplementations replays the collected entries into the host's registry. Resources
 * rebuilds a table over the current vectors on every call.
 */
#include "support/fake_plugin.h"

namespace vdptest {

// Class takes a raw number and wraps it in host::ClassID itself, while AddIn expects a ClassID
// already made.
FakePlugIn& FakePlugIn::Class(uint32_t cls, std::vector<host::InterfaceBinding> interfaces) {
    bindings_.push_back(std::move(interfaces));
    bosses_.push_back(host::BossDefinition{host::ClassID{cls}, bindings_.back()});
    return *this;
}

FakePlugIn& FakePlugIn::AddIn(host::ClassID cls, std::vector<host::InterfaceBinding> interfaces) {
    bindings_.push_back(std::move(interfaces));
    addIns_.push_back(host::AddInDefinition{cls, bindings_.back()});
    return *this;
}

FakePlugIn& FakePlugIn::Service(host::ServiceID service, uint32_t cls) {
    services_.push_back(host::ServiceRegistration{service, host::ClassID{cls}});
    return *this;
}

FakePlugIn& FakePlugIn::String(const char* key, const char* text) {
    strings_.push_back(host::StringEntry{key, text});
    return *this;
}

void FakePlugIn::RegisterImplementations(host::IImplementationRegistry& registry) const {
    for (const host::RegistrationEntry& e : entries_) registry.Add(e);
}

const host::ResourceTable& FakePlugIn::Resources() const {
    // The table is refilled on each call, so declarations added after an earlier call appear too.
    // A reference returned earlier refers to this same member and now sees the new table.
    table_ = host::ResourceTable{name_.c_str(), 0, bosses_, addIns_, services_, strings_};
    return table_;
}

}  // namespace vdptest
