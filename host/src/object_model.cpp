/*
 * Keeps the registries the host builds objects from: implementations by ID, boss classes as
 * ordered interface bindings, service providers by service, and translated strings. Each registry
 * change drops every class's cached layout. PrepareLayout then builds a new one from the bindings
 * as they stand. Older layouts stay owned by layouts_, so bosses made earlier keep a valid layout.
 * NewBoss and CreateObject turn a class ID into a boss.
 */
#include "object_model.h"

#include <algorithm>
#include <cstddef>

#include "boss.h"

namespace host {

void ObjectModel::Add(const RegistrationEntry& entry) {
    RegistrationEntry copy = entry;
    // The stored copy is cut loose from any chain it came in.
    copy.next = nullptr;
    implementations_.emplace(entry.id, copy);  // the first registration of an ID wins
    RegistriesChanged();
}

void ObjectModel::RegistriesChanged() {
    // This clears only each class's cached pointer. The layouts themselves stay alive in layouts_.
    for (auto& [cls, bossClass] : classes_) bossClass.layout = nullptr;
}

void ObjectModel::AddResources(const ResourceTable& resources, const std::vector<PMIID>& withheldSessionInterfaces) {
    for (const BossDefinition& def : resources.bosses) {
        // A withheld class loses every binding, while a withheld (class, interface) pair drops
        // just that one binding.
        if (IsWithheld(def.cls)) continue;
        auto& bindings = classes_[def.cls].bindings;
        for (const InterfaceBinding& b : def.interfaces)
            if (!IsWithheld(def.cls, b.iid)) bindings.push_back(b);
    }
    for (const AddInDefinition& def : resources.addIns) {
        if (IsWithheld(def.cls)) continue;
        auto& bindings = classes_[def.cls].bindings;
        for (const InterfaceBinding& b : def.interfaces) {
            // Session interfaces listed by the caller are dropped only when an add-in adds them to
            // the session boss.
            const bool withheld = def.cls == kSessionBoss &&
                                  std::find(withheldSessionInterfaces.begin(), withheldSessionInterfaces.end(),
                                            b.iid) != withheldSessionInterfaces.end();
            if (!withheld && !IsWithheld(def.cls, b.iid)) bindings.push_back(b);
        }
    }
    for (const ServiceRegistration& s : resources.services)
        services_[s.service].push_back(ServiceProvider{s.cls, resources.name});
    // emplace keeps the first text registered for a key.
    for (const StringEntry& s : resources.strings) strings_.emplace(s.key, s.text);
    RegistriesChanged();
}

bool ObjectModel::IsWithheld(ClassID cls) const {
    return std::find(withheldClasses_.begin(), withheldClasses_.end(), cls) != withheldClasses_.end();
}

bool ObjectModel::IsWithheld(ClassID cls, PMIID iid) const {
    return std::find(withheldInterfaces_.begin(), withheldInterfaces_.end(), std::pair{cls, iid}) !=
           withheldInterfaces_.end();
}

const RegistrationEntry* ObjectModel::FindImplementation(ImplementationID id) const {
    auto it = implementations_.find(id);
    return it == implementations_.end() ? nullptr : &it->second;
}

std::vector<Boss*> ObjectModel::LiveBosses() const {
    std::vector<Boss*> out;
    out.reserve(liveCount_);
    for (Boss* b = liveFirst_; b != nullptr; b = b->liveNext_) out.push_back(b);
    return out;
}

const BossLayout& ObjectModel::PrepareLayout(BossClass& bossClass) {
    auto layout = std::make_unique<BossLayout>();
    const auto& bindings = bossClass.bindings;
    layout->interfaces.reserve(bindings.size());
    for (uint32_t i = 0; i < bindings.size(); ++i) {
        uint32_t owner = i;
        // Interfaces sharing an implementation point to its first binding. Bindings A:impl1,
        // B:impl2, C:impl1 get owners 0, 1, 0.
        for (uint32_t j = 0; j < i; ++j) {
            if (bindings[j].impl == bindings[i].impl) {
                owner = j;
                break;
            }
        }
        // The entry stays null when the binding names an implementation that was never registered.
        const RegistrationEntry* entry = FindImplementation(bindings[i].impl);
        layout->interfaces.push_back(BossLayout::Interface{bindings[i].iid, bindings[i].impl, entry, owner});
    }
    layout->Finish();
    bossClass.layout = layouts_.emplace_back(std::move(layout)).get();
    return *bossClass.layout;
}

Boss* ObjectModel::NewBoss(ClassID cls, BossDatabase* db) {
    auto it = classes_.find(cls);
    // An unknown class gives null rather than an empty boss.
    if (it == classes_.end()) return nullptr;
    return Boss::Make(*this, cls, LayoutOf(it->second), db);
}

IPMUnknown* ObjectModel::CreateObject(ClassID cls, PMIID iid) {
    Boss* boss = NewBoss(cls);
    if (boss == nullptr) return nullptr;
    IPMUnknown* object = boss->QueryInterface(iid);
    // The boss is deleted directly, not released, because no reference was ever taken on it.
    if (object == nullptr) delete boss;  // nobody holds it yet
    return object;
}

std::vector<ObjectModel::ServiceProvider> ObjectModel::ServiceProviders(ServiceID service) const {
    return ProvidersOf(service);
}

const std::string* ObjectModel::FindString(const std::string& key) const {
    auto it = strings_.find(key);
    // The pointer aims into the map and stays valid while the entry exists.
    return it == strings_.end() ? nullptr : &it->second;
}

}  // namespace host
