#include "boss.h"

#include <cstring>

#include "boss_database.h"
#include "object_model.h"

namespace host {

void BossLayout::Finish() {
    blockBytes = Boss::BlockBytes(interfaces.size());
    // The first interface with an id answers for it.
    for (const Interface& in : interfaces) owners_.emplace(in.iid.Get(), in.owner);
}

void Boss::operator delete(Boss* boss, std::destroying_delete_t) {
    boss->Destroy();
}

Boss::Boss(ObjectModel& model, ClassID cls, const BossLayout& layout, BossDatabase* db)
    : model_(model), cls_(cls), layout_(layout), count_(static_cast<uint32_t>(layout.interfaces.size())), db_(db) {
    std::memset(static_cast<void*>(Objects()), 0, count_ * sizeof(IPMUnknown*));
    model_.BossCreated(this);
}

Boss::~Boss() {
    // Objects go in the reverse order of their making, so a later object may
    // still use an earlier one while it is destroyed.
    const BossLayout::Interface* in = layout_.interfaces.data();
    IPMUnknown** objects = Objects();
    const uint32_t* order = MadeOrder();
    for (uint32_t made = madeCount_; made > 0; --made) {
        const uint32_t index = order[made - 1];
        in[index].entry->deleter(objects[index]);
    }
    model_.BossDestroyed(this);
}

IPMUnknown* Boss::InstantiateHeld(uint32_t index) const {
    const BossLayout::Interface& in = layout_.interfaces[index];
    const RegistrationEntry* entry = in.entry;
    if (entry == nullptr || entry->factory == nullptr) return nullptr;
    Boss* self = const_cast<Boss*>(this);
    IPMUnknown* object = entry->factory(self);
    if (object == nullptr) return nullptr;
    // One implementation may serve several interfaces: its object is kept
    // with the first of them (`index` is that one).
    Objects()[index] = object;
    MadeOrder()[madeCount_++] = index;
    // A persistent object gets its stored data back from the boss's database.
    if (entry->persist != nullptr && db_ != nullptr) db_->ObjectCreated(*self, in.impl, *entry, object);
    ++refs_;
    return object;
}

int32_t Boss::Destroy() const {
    // The work of `delete`, without a second call on the way: every boss
    // made for a merged record's objects ends here.
    Boss* self = const_cast<Boss*>(this);
    self->~Boss();
    ::operator delete(self);
    return 0;
}

bool Boss::HasInterface(PMIID iid) const {
    return layout_.OwnerOf(iid) != BossLayout::kNone;
}

Boss* Boss::From(const IPMUnknown* object) {
    if (object == nullptr) return nullptr;
    Boss* boss = static_cast<Boss*>(object->QueryInterface(IID_IPMUNKNOWN));
    if (boss == nullptr) return nullptr;
    boss->Release();
    return boss;
}

}  // namespace host
