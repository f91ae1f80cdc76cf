// A boss: one object of a class, carrying the implementations of its
// interfaces, with one reference count for all of them.
#pragma once

#include <cstdint>
#include <vector>

#include "host/plugin.h"
#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

class BossDatabase;
class ObjectModel;

class Boss final : public IPMUnknown {
public:
    Boss(ObjectModel& model, ClassID cls, const std::vector<InterfaceBinding>& interfaces, BossDatabase* db);
    ~Boss() override;

    IPMUnknown* QueryInterface(PMIID iid) const override;
    int32_t AddRef() const override { return ++refs_; }
    int32_t Release() const override;

    ClassID Class() const { return cls_; }
    int32_t RefCount() const { return refs_; }
    BossDatabase* Database() const { return db_; }
    void SetDatabase(BossDatabase* db) { db_ = db; }
    // The object's UID in its database (documents); kInvalidUID elsewhere.
    UID GetUID() const { return uid_; }
    void SetUID(UID uid) { uid_ = uid; }

    // Calls `visit(impl, entry, object)` for each implementation made so far.
    template <class F>
    void ForEachObject(F&& visit) const {
        for (const Slot& s : slots_)
            if (s.object != nullptr) visit(s.impl, *s.entry, s.object);
    }
    bool HasInterface(PMIID iid) const;

    // The boss behind any of its interfaces (every boss here is a Boss).
    static Boss* From(const IPMUnknown* object);

private:
    struct Slot {
        PMIID iid;
        ImplementationID impl;
        const RegistrationEntry* entry;
        mutable IPMUnknown* object;
        mutable uint32_t made;
    };
    IPMUnknown* Instantiate(const Slot& slot) const;

    ObjectModel& model_;
    ClassID cls_;
    std::vector<Slot> slots_;
    BossDatabase* db_;
    UID uid_;
    mutable int32_t refs_ = 0;
    // How many implementation objects were made so far; a slot's `made` is
    // its object's place in that order (0: not made by this slot).
    mutable uint32_t madeCount_ = 0;
    // The object model's list of live bosses.
    Boss* livePrev_ = nullptr;
    Boss* liveNext_ = nullptr;
    friend class ObjectModel;
};

}  // namespace host
