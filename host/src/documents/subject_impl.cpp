/*
 * Keeps a subject's observers as (observer, protocol, attach IID) entries, each holding one
 * reference, and tells those attached under a protocol about a change. Attach ignores null and
 * repeated triples, Detach drops one matching entry and its reference, Notify works on a copy so
 * that Update may detach, and Clear releases them all.
 */
#include "subject_impl.h"

#include <algorithm>

namespace host::doc {

void SubjectList::Attach(IObserver* observer, PMIID protocol, PMIID attachIID) {
    if (observer == nullptr || IsAttached(observer, protocol, attachIID)) return;
    observer->AddRef();
    entries_.push_back({observer, protocol, attachIID});
}

void SubjectList::Detach(IObserver* observer, PMIID protocol, PMIID attachIID) {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.observer == observer && e.protocol == protocol && e.attachIID == attachIID;
    });
    if (it == entries_.end()) return;
    IObserver* gone = it->observer;
    entries_.erase(it);
    gone->Release();
}

bool SubjectList::IsAttached(const IObserver* observer, PMIID protocol, PMIID attachIID) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return e.observer == observer && e.protocol == protocol && e.attachIID == attachIID;
    });
}

void SubjectList::Notify(ClassID changedBy, ISubject* subject, PMIID protocol, void* changer) {
    // An observer may detach itself while it is told; tell a snapshot.
    std::vector<Entry> snapshot = entries_;
    // Each observer in the copy gets an extra reference, so one that detaches mid-loop stays alive
    // until the loop ends; observers of other protocols and disabled ones are skipped.
    for (Entry& e : snapshot) e.observer->AddRef();
    for (Entry& e : snapshot)
        if (e.protocol == protocol && e.observer->IsEnabled()) e.observer->Update(changedBy, subject, protocol, changer);
    for (Entry& e : snapshot) e.observer->Release();
}

void SubjectList::Clear() {
    // entries_ is emptied before any Release, so a Release that reaches back into this list finds
    // it empty.
    std::vector<Entry> entries = std::move(entries_);
    entries_.clear();
    for (Entry& e : entries) e.observer->Release();
}

}  // namespace host::doc
