// Session interfaces a plug-in reaches many times for every record it handles:
// the targets of its module messages and the family's memory service.
//
// The host makes the session boss before any plug-in starts and releases it
// after every plug-in has shut down, and a boss keeps each object it made, so
// between this plug-in's start-up and its shutdown an interface found on the
// session stays where it was found. In that span the first one found is kept
// and handed out again without asking; outside it (before start-up, after
// shutdown, in a host that never started the plug-in) every lookup asks the
// session afresh. An interface the session lacks is never kept.
#pragma once

#include "host/host_ids.h"
#include "host/pm_unknown.h"

#include <cstdint>

// Start-up turns keeping on, shutdown turns it off; both forget what was kept.
void KeepSessionInterfaces(bool keep);

// A call site that always asks for the same interface may keep its own copy
// of the kept pointer: one comparison instead of a walk through the table.
// Valid only for the keeping span it was filled in.
struct KeptInterfaceSlot {
    uint64_t span = 0;
    host::IPMUnknown* object = nullptr;
};

// The keeping span now running (0: none); each span has a number of its own.
// Only KeepSessionInterfaces changes it.
inline uint64_t gSessionKeepingSpan = 0;

// The session's `iid`, or null. `*counted` says whether the caller must
// release it (a fresh lookup) or not (a kept one). `slot` (may be null) is
// the call site's own copy for this `iid`.
host::IPMUnknown* FindSessionInterface(host::PMIID iid, bool* counted, KeptInterfaceSlot* slot = nullptr);

// Holds a session interface for the length of a call, releasing it when the
// lookup was a fresh one.
template <class I>
class SessionInterfacePtr {
public:
    explicit SessionInterfacePtr(host::PMIID iid, KeptInterfaceSlot* slot = nullptr)
        // A slot of the running span answers without a call.
        : p_(slot != nullptr && gSessionKeepingSpan != 0 && slot->span == gSessionKeepingSpan
                 ? static_cast<I*>(slot->object)
                 : static_cast<I*>(FindSessionInterface(iid, &counted_, slot))) {}
    SessionInterfacePtr(const SessionInterfacePtr&) = delete;
    SessionInterfacePtr& operator=(const SessionInterfacePtr&) = delete;
    ~SessionInterfacePtr() {
        if (counted_ && p_ != nullptr) p_->Release();
    }

    I* get() const { return p_; }
    I* operator->() const { return p_; }
    I& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    bool counted_ = false;
    I* p_;
};
