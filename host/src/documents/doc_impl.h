// Base of the host's implementations on document objects: they keep no data
// of their own and read and change their object's record.
#pragma once

#include <new>

#include "../boss.h"
#include "document_database.h"
#include "host/plugin.h"
#include "host/pm_unknown.h"

namespace host::doc {

template <class I>
class DocImpl : public CPMUnknown<I> {
public:
    using CPMUnknown<I>::CPMUnknown;

protected:
    Boss* ThisBoss() const { return static_cast<Boss*>(this->GetBoss()); }
    // Null once the document has closed under a boss that someone kept.
    DocumentDatabase* Db() const { return static_cast<DocumentDatabase*>(ThisBoss()->Database()); }
    UID Uid() const { return ThisBoss()->GetUID(); }
    template <class T>
    const T* Rec() const {
        return Db() != nullptr ? Db()->template Get<T>(Uid()) : nullptr;
    }
    template <class T>
    T* EditRec() const {
        return Db() != nullptr ? Db()->template Edit<T>(Uid()) : nullptr;
    }
    IPMUnknown* InstantiateIn(UID uid, PMIID iid) const { return Db() != nullptr ? Db()->Instantiate(uid, iid) : nullptr; }
};

// The registration entry of a host implementation class.
template <class T>
RegistrationEntry HostEntry(ImplementationID id) {
    return MakeRegistrationEntry<T>(id);
}

}  // namespace host::doc
