/*
 * Registers Jolex's document-watch service provider, responder and observer, and gives each its
 * service name or observer interface ID. The responder first does everything the base responder
 * does for a signal. Then, only for the after-close-document signal that carries document signal
 * data, it asks the observer on the same boss to detach itself.
 */
#include "document_watch.h"

#include "common/registration.h"
#include "host/host_ids.h"
#include "plugin_ids.h"

JolexDocWatchServiceProvider::JolexDocWatchServiceProvider(host::IPMUnknown* boss)
    : PluginDocWatchServiceProvider(boss, "Jolex DocWatch Responder Service") {}

JolexDocWatchResponder::JolexDocWatchResponder(host::IPMUnknown* boss)
    : PluginDocWatchResponder(boss, jolex::IID_IJOLEXDOCWATCHOBSERVER) {}

void JolexDocWatchResponder::Respond(host::ISignalMgr* signalMgr) {
    // The family's rule: attach after a document was made or opened.
    PluginDocWatchResponder::Respond(signalMgr);
    // Any other signal, or a null signal manager, ends here after the base handling.
    if (signalMgr == nullptr || signalMgr->GetServiceID() != host::kAfterCloseDocSignal) return;
    host::InterfacePtr<host::IDocumentSignalData> data(signalMgr, host::IID_IDOCUMENTSIGNALDATA);
    if (!data) return;
    host::InterfacePtr<host::IObserver> observer(GetBoss(), jolex::IID_IJOLEXDOCWATCHOBSERVER);
    // A boss without the observer interface is passed over quietly.
    if (observer) observer->AutoDetach();
}

JolexDocWatchObserver::JolexDocWatchObserver(host::IPMUnknown* boss)
    : PluginDocWatchObserver(boss, jolex::IID_IJOLEXDOCWATCHOBSERVER) {}

namespace {
const ImplementationRegistration<JolexDocWatchServiceProvider> gDocWatchServiceProvider(
    jolex::kJolexDocWatchServiceProviderImpl);
const ImplementationRegistration<JolexDocWatchResponder> gDocWatchResponder(jolex::kJolexDocWatchResponderImpl);
const ImplementationRegistration<JolexDocWatchObserver> gDocWatchObserver(jolex::kJolexDocWatchObserverImpl);
}  // namespace
