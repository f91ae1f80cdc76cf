/*
 * Watches the session's document list. The service provider announces every document signal from
 * before-new to after-close. The responder reacts only to after-new and after-open by asking its
 * boss's observer to attach. That observer attaches itself to the application's document list
 * while at most one document is open, and detaches once none are left.
 */
#include "common/doc_watch.h"

#include "host/document.h"
#include "host/host_ids.h"
#include "host/pm_string.h"
#include "host/session.h"

PluginDocWatchServiceProvider::PluginDocWatchServiceProvider(host::IPMUnknown* boss, const char* serviceName)
    : CServiceProvider(boss), serviceName_(serviceName) {
    // Every numeric ID in this inclusive range is offered, so the two bounds alone decide which
    // signals reach the responder.
    for (uint32_t id = host::kBeforeNewDocSignal.Get(); id <= host::kAfterCloseDocSignal.Get(); ++id)
        serviceIDs_.push_back(host::ServiceID{id});
}

void PluginDocWatchServiceProvider::GetName(host::PMString* name) {
    if (name != nullptr) *name = host::PMString(serviceName_);
}

void PluginDocWatchServiceProvider::GetServiceIDs(std::vector<host::ServiceID>& serviceIDs) {
    // Appends rather than replaces, so entries already in the caller's vector stay.
    serviceIDs.insert(serviceIDs.end(), serviceIDs_.begin(), serviceIDs_.end());
}

void PluginDocWatchResponder::Respond(host::ISignalMgr* signalMgr) {
    if (signalMgr == nullptr) return;
    const host::ServiceID signal = signalMgr->GetServiceID();
    host::InterfacePtr<host::IDocumentSignalData> data(signalMgr, host::IID_IDOCUMENTSIGNALDATA);
    if (!data) return;
    (void)data->GetDocument();
    // Any other signal in the range ends here, and even these two go no further when the document
    // data was missing above.
    if (signal != host::kAfterNewDocSignal && signal != host::kAfterOpenDocSignal) return;
    host::InterfacePtr<host::IObserver> observer(GetBoss(), observerIID_);
    if (observer) observer->AutoAttach();
}

namespace {

host::InterfacePtr<host::IDocumentList> QueryDocumentList() {
    host::ISession* session = host::GetExecutionContextSession();
    if (session == nullptr) return {};
    host::InterfacePtr<host::IApplication> application(static_cast<host::IApplication*>(session->QueryApplication()));
    if (!application) return {};
    return host::InterfacePtr<host::IDocumentList>(static_cast<host::IDocumentList*>(application->QueryDocumentList()));
}

}  // namespace

void PluginDocWatchObserver::AutoAttach() {
    CObserver::AutoAttach();
    host::InterfacePtr<host::IDocumentList> documents = QueryDocumentList();
    // Attaching is tried only with zero or one document open, as on the first document's opening;
    // the IsAttached check keeps a repeated call from attaching twice.
    if (!documents || documents->GetDocCount() > 1) return;
    host::InterfacePtr<host::ISubject> subject(documents.get(), host::IID_ISUBJECT);
    if (subject && !subject->IsAttached(this, host::IID_IDOCUMENTLIST, GetAttachIID()))
        subject->AttachObserver(this, host::IID_IDOCUMENTLIST, GetAttachIID());
}

void PluginDocWatchObserver::AutoDetach() {
    CObserver::AutoDetach();
    host::InterfacePtr<host::IDocumentList> documents = QueryDocumentList();
    // Detaches only once the count reaches 0, so closing one of several documents leaves the
    // observer attached.
    if (!documents || documents->GetDocCount() > 0) return;
    host::InterfacePtr<host::ISubject> subject(documents.get(), host::IID_ISUBJECT);
    if (subject && subject->IsAttached(this, host::IID_IDOCUMENTLIST, GetAttachIID()))
        subject->DetachObserver(this, host::IID_IDOCUMENTLIST, GetAttachIID());
}
