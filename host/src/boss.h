// A boss: one object of a class, carrying the implementations of its
// interfaces, with one reference count for all of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <unordered_map>
#include <vector>

#include "host/host_ids.h"
#include "host/plugin.h"
#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

class BossDatabase;
class ObjectModel;

// A class's interfaces as every new boss of it starts out: each one's
// implementation already looked up, and the interface whose object it shares
// when one implementation serves several. Made once per class, so making a
// boss (several per page exported) looks nothing up.
struct BossLayout {
    struct Interface {
        PMIID iid;
        ImplementationID impl;
        const RegistrationEntry* entry;
        uint32_t owner;  // the first interface with the same implementation
    };
    std::vector<Interface> interfaces;
    // The one block of a boss: the boss and its table.
    size_t blockBytes = 0;

    BossLayout() = default;
    BossLayout(const BossLayout&) = delete;
    BossLayout& operator=(const BossLayout&) = delete;

    // Sizes the block and indexes the interfaces, once `interfaces` is complete.
    void Finish();

    // The owner of the first interface with `iid`, or kNone. A class has up
    // to a few dozen interfaces.
    static constexpr uint32_t kNone = ~uint32_t{0};
    uint32_t OwnerOf(PMIID iid) const {
        const auto it = owners_.find(iid.Get());
        return it != owners_.end() ? it->second : kNone;
    }

private:
    std::unordered_map<uint32_t, uint32_t> owners_;  // by interface id
};

class Boss final : public IPMUnknown {
public:
    // A boss with no reference yet; `layout` must outlive it. The boss and its
    // table of objects are one allocation.
    static Boss* Make(ObjectModel& model, ClassID cls, const BossLayout& layout, BossDatabase* db) {
        return new (::operator new(layout.blockBytes)) Boss(model, cls, layout, db);
    }
    ~Boss() override;
    // The bytes of a boss's block: the boss and its table.
    static size_t BlockBytes(size_t count) { return sizeof(Boss) + TableBytes(count); }
    // Destroys the boss and frees its block.
    static void operator delete(Boss* boss, std::destroying_delete_t);

    // Kept small enough to be inlined where the caller holds a Boss, with
    // nothing to save on the way: the first object made of an interface
    // takes the out-of-line road.
    IPMUnknown* QueryInterface(PMIID iid) const override {
        if (iid == IID_IPMUNKNOWN) {
            ++refs_;
            return const_cast<Boss*>(this);
        }
        const uint32_t owner = layout_.OwnerOf(iid);
        if (owner == BossLayout::kNone) return nullptr;
        IPMUnknown* object = Objects()[owner];
        if (object == nullptr) return InstantiateHeld(owner);
        ++refs_;
        return object;
    }
    int32_t AddRef() const override { return ++refs_; }
    int32_t Release() const override {
        const int32_t left = --refs_;
        if (left == 0) return Destroy();
        return left;
    }

    ClassID Class() const { return cls_; }
    int32_t RefCount() const { return refs_; }
    BossDatabase* Database() const { return db_; }
    void SetDatabase(BossDatabase* db) { db_ = db; }
    // The object's UID in its database (documents); kInvalidUID elsewhere.
    UID GetUID() const { return uid_; }
    void SetUID(UID uid) { uid_ = uid; }

    // Calls `visit(impl, entry, object)` once for each implementation object
    // made so far, in the order of the class's interfaces.
    template <class F>
    void ForEachObject(F&& visit) const {
        const BossLayout::Interface* in = layout_.interfaces.data();
        for (uint32_t i = 0; i < count_; ++i)
            if (Objects()[i] != nullptr) visit(in[i].impl, *in[i].entry, Objects()[i]);
    }
    bool HasInterface(PMIID iid) const;

    // The boss behind any of its interfaces (every boss here is a Boss).
    static Boss* From(const IPMUnknown* object);

private:
    Boss(ObjectModel& model, ClassID cls, const BossLayout& layout, BossDatabase* db);
    // Behind the boss: the object of each interface that owns one (null until
    // made), then the owning interfaces in the order their objects were made.
    IPMUnknown** Objects() const { return reinterpret_cast<IPMUnknown**>(const_cast<Boss*>(this) + 1); }
    uint32_t* MadeOrder() const { return reinterpret_cast<uint32_t*>(Objects() + count_); }
    static size_t TableBytes(size_t count) { return count * (sizeof(IPMUnknown*) + sizeof(uint32_t)); }
    // Makes the object of owner `index` and gives a reference to it (null, and none, when it cannot be made).
    IPMUnknown* InstantiateHeld(uint32_t index) const;
    // Deletes the boss, whose last reference went; gives 0.
    int32_t Destroy() const;

    ObjectModel& model_;
    ClassID cls_;
    const BossLayout& layout_;
    uint32_t count_;
    // How many implementation objects were made so far.
    mutable uint32_t madeCount_ = 0;
    BossDatabase* db_;
    UID uid_;
    mutable int32_t refs_ = 0;
    // The object model's list of live bosses.
    Boss* livePrev_ = nullptr;
    Boss* liveNext_ = nullptr;
    friend class ObjectModel;
};

static_assert(sizeof(Boss) % alignof(IPMUnknown*) == 0, "the object table follows the boss");

}  // namespace host
