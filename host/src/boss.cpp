#include "boss.h"

#include <cstring>

#include "object_model.h"

namespace host {

size_t Boss::BlockBytes(const BossLayout& layout) {
    return InPlaceOffset(layout.interfaces.size()) + layout.inPlaceBytes;
}

Boss* Boss::Make(ObjectModel& model, ClassID cls, const BossLayout& layout, BossDatabase* db) {
    return new (layout.spare.Take(BlockBytes(layout))) Boss(model, cls, layout, db);
}

void Boss::operator delete(Boss* boss, std::destroying_delete_t) {
    const BossLayout& layout = boss->layout_;
    boss->~Boss();
    layout.spare.Give(boss, BlockBytes(layout));
}

Boss::Boss(ObjectModel& model, ClassID cls, const BossLayout& layout, BossDatabase* db)
    : model_(model), cls_(cls), layout_(layout), count_(static_cast<uint32_t>(layout.interfaces.size())), db_(db) {
    std::memset(static_cast<void*>(Objects()), 0, TableBytes(count_));
    model_.BossCreated(this);
}

Boss::~Boss() {
    // Objects go in the reverse order of their making, so a later object may
    // still use an earlier one while it is destroyed.
    for (uint32_t made = madeCount_; made > 0; --made) {
        const uint32_t index = MadeOrder()[made - 1];
        const BossLayout::Interface& in = layout_.interfaces[index];
        if (in.place != BossLayout::kOnHeap)
            in.entry->destroy(Objects()[index]);
        else
            in.entry->deleter(Objects()[index]);
    }
    model_.BossDestroyed(this);
}

IPMUnknown* Boss::Instantiate(uint32_t index) const {
    const BossLayout::Interface& in = layout_.interfaces[index];
    if (in.entry == nullptr || in.entry->factory == nullptr) return nullptr;
    IPMUnknown* object = in.place != BossLayout::kOnHeap ? in.entry->construct(InPlace() + in.place, const_cast<Boss*>(this))
                                                         : in.entry->factory(const_cast<Boss*>(this));
    if (object == nullptr) return nullptr;
    // One implementation may serve several interfaces: its object is kept
    // with the first of them.
    Objects()[in.owner] = object;
    MadeOrder()[madeCount_++] = in.owner;
    if (in.entry->persist != nullptr && model_.onObjectCreated)
        model_.onObjectCreated(*const_cast<Boss*>(this), in.impl, *in.entry, object);
    return object;
}

IPMUnknown* Boss::QueryInterface(PMIID iid) const {
    if (iid == IID_IPMUNKNOWN) {
        AddRef();
        return const_cast<Boss*>(this);
    }
    const BossLayout::Interface* in = layout_.interfaces.data();
    for (uint32_t i = 0, n = count_; i < n; ++i) {
        if (in[i].iid != iid) continue;
        IPMUnknown* object = Objects()[in[i].owner];
        if (object == nullptr) object = Instantiate(in[i].owner);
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
    return layout_.IndexOf(iid) >= 0;
}

Boss* Boss::From(const IPMUnknown* object) {
    if (object == nullptr) return nullptr;
    IPMUnknown* boss = object->QueryInterface(IID_IPMUNKNOWN);
    if (boss == nullptr) return nullptr;
    boss->Release();
    return static_cast<Boss*>(boss);
}

}  // namespace host
