#include "common/session_interfaces.h"

#include <array>
#include <cstddef>

#include "host/session.h"

namespace {

// One plug-in reaches a handful of session interfaces; a lookup beyond the
// table's room simply is not kept.
struct Entry {
    host::PMIID iid;
    host::IPMUnknown* object;
};
std::array<Entry, 8> gKept{};
size_t gKeptCount = 0;
// Each span's number is one no earlier span had, so that call sites' slots
// of an earlier span never match.
uint64_t gSpansStarted = 0;

host::IPMUnknown* Kept(KeptInterfaceSlot* slot, host::IPMUnknown* object) {
    if (slot != nullptr) *slot = KeptInterfaceSlot{gSessionKeepingSpan, object};
    return object;
}

}  // namespace

void KeepSessionInterfaces(bool keep) {
    gSessionKeepingSpan = keep ? ++gSpansStarted : 0;
    gKeptCount = 0;
}

host::IPMUnknown* FindSessionInterface(host::PMIID iid, bool* counted, KeptInterfaceSlot* slot) {
    *counted = false;
    if (gSessionKeepingSpan != 0) {
        if (slot != nullptr && slot->span == gSessionKeepingSpan) return slot->object;
        for (size_t i = 0; i < gKeptCount; ++i)
            if (gKept[i].iid == iid) return Kept(slot, gKept[i].object);
    }
    host::ISession* session = host::GetExecutionContextSession();
    host::IPMUnknown* found = session != nullptr ? session->QueryInterface(iid) : nullptr;
    if (found == nullptr) return nullptr;
    if (gSessionKeepingSpan != 0 && gKeptCount < gKept.size()) {
        // The session boss owns the object for longer than it is kept here.
        gKept[gKeptCount++] = Entry{iid, found};
        found->Release();
        return Kept(slot, found);
    }
    *counted = true;
    return found;
}
