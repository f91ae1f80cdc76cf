#include "boss.h"

#include "object_model.h"

namespace host {

Boss::Boss(ObjectModel& model, ClassID cls, const std::vector<InterfaceBinding>& interfaces, BossDatabase* db)
    : model_(model), cls_(cls), db_(db) {
    slots_.reserve(interfaces.size());
    for (const InterfaceBinding& b : interfaces)
        slots_.push_back(Slot{b.iid, b.impl, model.FindImplementation(b.impl), nullptr, 0});
    model_.BossCreated(this);
}

Boss::~Boss() {
    // Objects go in the reverse order of their making, so a later object may
    // still use an earlier one while it is destroyed.
    for (uint32_t order = madeCount_; order > 0; --order) {
        for (const Slot& s : slots_) {
            if (s.made == order) {
                s.entry->deleter(s.object);
                break;
            }
        }
    }
    model_.BossDestroyed(this);
}

IPMUnknown* Boss::Instantiate(const Slot& slot) const {
    if (slot.entry == nullptr || slot.entry->factory == nullptr) return nullptr;
    // One implementation may serve several interfaces of the same boss.
    for (const Slot& s : slots_) {
        if (s.impl == slot.impl && s.object != nullptr) {
            slot.object = s.object;
            return slot.object;
        }
    }
    slot.object = slot.entry->factory(const_cast<Boss*>(this));
    if (slot.object == nullptr) return nullptr;
    slot.made = ++madeCount_;
    if (model_.onObjectCreated) model_.onObjectCreated(*const_cast<Boss*>(this), slot.impl, *slot.entry, slot.object);
    return slot.object;
}

IPMUnknown* Boss::QueryInterface(PMIID iid) const {
    if (iid == IID_IPMUNKNOWN) {
        AddRef();
        return const_cast<Boss*>(this);
    }
    for (const Slot& s : slots_) {
        if (s.iid != iid) continue;
        IPMUnknown* object = s.object != nullptr ? s.object : Instantiate(s);
        if (object == nullptr) return nullptr;
        AddRef();
        return object;
    }
    return nullptr;
}

int32_t Boss::Release() const {
    const int32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

bool Boss::HasInterface(PMIID iid) const {
    for (const Slot& s : slots_)
        if (s.iid == iid) return true;
    return false;
}

Boss* Boss::From(const IPMUnknown* object) {
    if (object == nullptr) return nullptr;
    IPMUnknown* boss = object->QueryInterface(IID_IPMUNKNOWN);
    if (boss == nullptr) return nullptr;
    boss->Release();
    return static_cast<Boss*>(boss);
}

}  // namespace host
