// The host's subject: attached observers with their protocols, told of
// model changes in attach order.
#pragma once

#include <vector>

#include "host/subject.h"

namespace host::doc {

class SubjectList {
public:
    SubjectList() = default;
    SubjectList(const SubjectList&) = delete;
    SubjectList& operator=(const SubjectList&) = delete;
    ~SubjectList() { Clear(); }

    void Attach(IObserver* observer, PMIID protocol, PMIID attachIID);
    void Detach(IObserver* observer, PMIID protocol, PMIID attachIID);
    bool IsAttached(const IObserver* observer, PMIID protocol, PMIID attachIID) const;
    void Notify(ClassID changedBy, ISubject* subject, PMIID protocol, void* changer);
    void Clear();
    size_t Count() const { return entries_.size(); }

private:
    struct Entry {
        IObserver* observer;  // counted
        PMIID protocol;
        PMIID attachIID;
    };
    std::vector<Entry> entries_;
};

// ISubject over a SubjectList; `Base` is the boss glue of the class
// (CPMUnknown<ISubject> or a document object's).
template <class Base>
class ListSubject : public Base {
public:
    using Base::Base;
    void AttachObserver(IObserver* observer, PMIID protocol, PMIID attachIID) override {
        observers_.Attach(observer, protocol, attachIID);
    }
    void DetachObserver(IObserver* observer, PMIID protocol, PMIID attachIID) override {
        observers_.Detach(observer, protocol, attachIID);
    }
    bool IsAttached(const IObserver* observer, PMIID protocol, PMIID attachIID) const override {
        return observers_.IsAttached(observer, protocol, attachIID);
    }
    void ModelChange(ClassID changedBy, PMIID protocol, void* changer) override {
        observers_.Notify(changedBy, this, protocol, changer);
    }

private:
    SubjectList observers_;
};

}  // namespace host::doc
