#include "common/session_interfaces.h"

#include <array>
#include <cstddef>

#include "host/session.h"

namespace {

// One plug-in reaches a handful of session interfaces; a lookup beyond the
// table's room simply is not kept.
struct Kept {
    host::PMIID iid;
    host::IPMUnknown* object;
};
std::array<Kept, 8> gKept{};
size_t gKeptCount = 0;
bool gKeeping = false;

}  // namespace

void KeepSessionInterfaces(bool keep) {
    gKeeping = keep;
    gKeptCount = 0;
}

host::IPMUnknown* FindSessionInterface(host::PMIID iid, bool* counted) {
    *counted = false;
    if (gKeeping) {
        for (size_t i = 0; i < gKeptCount; ++i)
            if (gKept[i].iid == iid) return gKept[i].object;
    }
    host::ISession* session = host::GetExecutionContextSession();
    host::IPMUnknown* found = session != nullptr ? session->QueryInterface(iid) : nullptr;
    if (found == nullptr) return nullptr;
    if (gKeeping && gKeptCount < gKept.size()) {
        // The session boss owns the object for longer than it is kept here.
        gKept[gKeptCount++] = Kept{iid, found};
        found->Release();
        return found;
    }
    *counted = true;
    return found;
}
