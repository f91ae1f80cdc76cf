// The boss glue of the plug-ins' observer and responder bases.
#include "host/doc_signals.h"
#include "host/host_ids.h"
#include "host/subject.h"

namespace host {
namespace {

// IID_IPMUNKNOWN is answered by the boss itself after an AddRef; any other ID goes to the boss's
// QueryInterface; without a boss there is no interface.
IPMUnknown* QueryThroughBoss(IPMUnknown* boss, PMIID iid) {
    if (boss == nullptr) return nullptr;
    if (iid == IID_IPMUNKNOWN) {
        boss->AddRef();
        return boss;
    }
    return boss->QueryInterface(iid);
}

}  // namespace

IPMUnknown* CObserver::QueryInterface(PMIID iid) const { return QueryThroughBoss(boss_, iid); }
// Reference counts belong to the boss, and with no boss every count reads 0.
int32_t CObserver::AddRef() const { return boss_ != nullptr ? boss_->AddRef() : 0; }
int32_t CObserver::Release() const { return boss_ != nullptr ? boss_->Release() : 0; }

IPMUnknown* CResponder::QueryInterface(PMIID iid) const { return QueryThroughBoss(boss_, iid); }
int32_t CResponder::AddRef() const { return boss_ != nullptr ? boss_->AddRef() : 0; }
int32_t CResponder::Release() const { return boss_ != nullptr ? boss_->Release() : 0; }

}  // namespace host
