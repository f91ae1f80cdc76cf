// Change notices: observers attach to a subject (interface 281) under a
// protocol and hear of the subject's model changes.
#pragma once

#include <cstdint>

#include "host/pm_unknown.h"

namespace host {

class ISubject;

class IObserver : public IPMUnknown {
public:
    virtual void Update(ClassID changedBy, ISubject* subject, PMIID protocol, void* changer) = 0;
    // The host calls these when it attaches or detaches observers itself.
    virtual void AutoAttach() = 0;
    virtual void AutoDetach() = 0;
    virtual void SetAttachIID(PMIID iid) = 0;
    virtual PMIID GetAttachIID() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsEnabled() const = 0;
    virtual void LazyUpdate() = 0;
};

class ISubject : public IPMUnknown {
public:
    // The subject keeps a reference to each attached observer. Attaching the
    // same observer twice under one protocol and interface ID keeps one entry.
    virtual void AttachObserver(IObserver* observer, PMIID protocol, PMIID attachIID) = 0;
    virtual void DetachObserver(IObserver* observer, PMIID protocol, PMIID attachIID) = 0;
    virtual bool IsAttached(const IObserver* observer, PMIID protocol, PMIID attachIID) const = 0;
    // Tells every enabled observer of the protocol.
    virtual void ModelChange(ClassID changedBy, PMIID protocol, void* changer) = 0;
};

// Base of plug-in observers: queries and counts go to the boss; the base's
// AutoAttach and AutoDetach do nothing of their own.
class CObserver : public CPMUnknown<IObserver> {
public:
    CObserver(IPMUnknown* boss, PMIID attachIID) : CPMUnknown(boss), attachIID_(attachIID) {}
    ~CObserver() override = default;


    void AutoAttach() override {}
    void AutoDetach() override {}
    void SetAttachIID(PMIID iid) override { attachIID_ = iid; }
    PMIID GetAttachIID() const override { return attachIID_; }
    void SetEnabled(bool enabled) override { enabled_ = enabled; }
    bool IsEnabled() const override { return enabled_; }
    void LazyUpdate() override {}

private:
    PMIID attachIID_;
    bool enabled_ = true;
};

}  // namespace host
