// The document-watch trio: a service provider that names the host's document
// signals (3594 to 3610) the boss responds to, a responder the host calls for
// each, and an observer that the responder attaches to the application's
// document list. The observer's notifications do nothing: the trio only keeps
// the attachment in step with the open documents. All three live on one boss,
// the observer under its attach interface ID.
#pragma once

#include <vector>

#include "host/doc_signals.h"
#include "host/service_provider.h"
#include "host/subject.h"

class PluginDocWatchServiceProvider : public host::CServiceProvider {
public:
    PluginDocWatchServiceProvider(host::IPMUnknown* boss, const char* serviceName);
    ~PluginDocWatchServiceProvider() override = default;

    void GetName(host::PMString* name) override;
    host::ServiceID GetDefaultServiceID() override { return serviceIDs_.front(); }
    int32_t GetInstantiationPolicy() override { return 0; }
    int32_t GetPrecedence() override { return 0; }
    bool HasMultipleIDs() const override { return true; }
    void GetServiceIDs(std::vector<host::ServiceID>& serviceIDs) override;

private:
    const char* serviceName_;
    std::vector<host::ServiceID> serviceIDs_;
};

class PluginDocWatchResponder : public host::CResponder {
public:
    // `observerIID`: the interface under which the boss carries the observer.
    PluginDocWatchResponder(host::IPMUnknown* boss, host::PMIID observerIID)
        : CResponder(boss), observerIID_(observerIID) {}

    void Respond(host::ISignalMgr* signalMgr) override;

private:
    host::PMIID observerIID_;
};

class PluginDocWatchObserver : public host::CObserver {
public:
    PluginDocWatchObserver(host::IPMUnknown* boss, host::PMIID attachIID) : CObserver(boss, attachIID) {}
    ~PluginDocWatchObserver() override = default;

    void Update(host::ClassID, host::ISubject*, host::PMIID, void*) override {}
    // Attaches to the document list while at most one document is open.
    void AutoAttach() override;
    // Detaches once no document is open.
    void AutoDetach() override;
};
