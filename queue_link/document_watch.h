// Jolex's document-watch trio: the family's trio under Jolex's names, with one
// difference: the responder also detaches the observer after a document
// closed, so nothing stays attached once no document is open.
#pragma once

#include "common/doc_watch.h"

class JolexDocWatchServiceProvider final : public PluginDocWatchServiceProvider {
public:
    explicit JolexDocWatchServiceProvider(host::IPMUnknown* boss);
};

class JolexDocWatchResponder final : public PluginDocWatchResponder {
public:
    explicit JolexDocWatchResponder(host::IPMUnknown* boss);
    void Respond(host::ISignalMgr* signalMgr) override;
};

class JolexDocWatchObserver final : public PluginDocWatchObserver {
public:
    explicit JolexDocWatchObserver(host::IPMUnknown* boss);
};
