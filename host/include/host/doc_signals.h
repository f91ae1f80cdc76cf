// Document signals: at each step of a document's life (new, open, save,
// save as, save a copy, revert, close; services 3594 to 3610, see
// host_ids.h) the host calls the responders of every service provider that
// lists the signal's service ID.
//
// The host keeps one boss per responder class for the whole session, so a
// responder and what it attaches stay the same from signal to signal.
#pragma once

#include "host/ids.h"
#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

class IDocument;

// The signal being sent; the same boss carries the signal data (3614).
class ISignalMgr : public IPMUnknown {
public:
    virtual ServiceID GetServiceID() const = 0;
};

// Interface 3614 of the signal manager.
class IDocumentSignalData : public IPMUnknown {
public:
    // The document the signal is about (not counted; null for a new document
    // before it exists).
    virtual IDocument* GetDocument() const = 0;
    virtual UIDRef GetDocumentRef() const = 0;
};

class IResponder : public IPMUnknown {
public:
    virtual ServiceID GetResponderService() const = 0;
    virtual void Respond(ISignalMgr* signalMgr) = 0;
    virtual void SignalFailed(ISignalMgr* signalMgr) = 0;
};

// Base of plug-in responders.
class CResponder : public CPMUnknown<IResponder> {
public:
    explicit CResponder(IPMUnknown* boss) : CPMUnknown(boss) {}
    ~CResponder() override = default;

    ServiceID GetResponderService() const override { return ServiceID{}; }
    void SignalFailed(ISignalMgr*) override {}


};

}  // namespace host
