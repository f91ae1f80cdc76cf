/*
 * UIDRef's lookups, which go through its database and give false or null when it has none, and
 * GetUID, which reads an object's UID from the boss behind it.
 */
#include "../boss.h"
#include "host/session.h"
#include "host/uid.h"

namespace host {

const UIDRef UIDRef::gNull{};

bool UIDRef::ExistsInDB() const { return db_ != nullptr && db_->IsValidUID(uid_); }

IPMUnknown* UIDRef::Instantiate(PMIID iid) const { return db_ != nullptr ? db_->Instantiate(uid_, iid) : nullptr; }

UID GetUID(const IPMUnknown* object) {
    Boss* boss = Boss::From(object);
    return boss != nullptr ? boss->GetUID() : kInvalidUID;
}

}  // namespace host
