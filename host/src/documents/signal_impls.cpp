// The application's document list with its subject, and the signal manager
// that document signals carry.
#include "../boss.h"
#include "../object_model.h"
#include "doc_impl.h"
#include "document_host.h"
#include "host/doc_signals.h"
#include "host/document.h"
#include "host/host_ids.h"
#include "impl_ids.h"
#include "registrations.h"
#include "subject_impl.h"

namespace host::doc {
namespace {

// Reports the documents the current DocumentHost holds: with no host there are zero, and every
// index gives null.
class DocumentListImpl final : public CPMUnknown<IDocumentList> {
public:
    using CPMUnknown::CPMUnknown;
    int32_t GetDocCount() const override {
        DocumentHost* documents = CurrentDocuments();
        return documents != nullptr ? documents->Count() : 0;
    }
    IDocument* QueryNthDoc(int32_t index) const override {
        DocumentHost* documents = CurrentDocuments();
        // A missing host or an index At does not resolve gives null; otherwise the document is the
        // IDocument of the database's root object.
        DocumentDatabase* db = documents != nullptr ? documents->At(index) : nullptr;
        return db != nullptr ? static_cast<IDocument*>(db->Instantiate(DocumentDatabase::kRootUID, IID_IDOCUMENT))
                             : nullptr;
    }
};

class DocumentListSubjectImpl final : public ListSubject<CPMUnknown<ISubject>> {
public:
    using ListSubject::ListSubject;
};

class SignalMgrImpl final : public CPMUnknown<ISignalMgr> {
public:
    using CPMUnknown::CPMUnknown;
    // signal is filled in by NewSignalManager just after the boss is made.
    ServiceID GetServiceID() const override { return signal; }
    ServiceID signal;
};

class DocumentSignalDataImpl final : public CPMUnknown<IDocumentSignalData> {
public:
    using CPMUnknown::CPMUnknown;
    IDocument* GetDocument() const override {
        // A ref without a database, such as a default one, gives null without instantiating
        // anything.
        if (document.GetDataBase() == nullptr) return nullptr;
        InterfacePtr<IDocument> doc(document, IID_IDOCUMENT);
        // The document lives as long as its database; the signal lends it.
        return doc.get();
    }
    UIDRef GetDocumentRef() const override { return document; }
    UIDRef document;
};

}  // namespace

// Makes a signal-manager boss and stores the service ID on its ISignalMgr and, when the boss has
// IDocumentSignalData, the document ref; the casts rely on this file's classes being the ones
// registered for those interfaces. A boss without ISignalMgr is deleted and null is returned.
IPMUnknown* NewSignalManager(ObjectModel& model, ServiceID signal, const UIDRef& document) {
    Boss* boss = model.NewBoss(kSignalMgrBoss);
    if (boss == nullptr) return nullptr;
    auto* manager = static_cast<SignalMgrImpl*>(boss->QueryInterface(IID_ISIGNALMGR));
    if (manager == nullptr) {
        delete boss;
        return nullptr;
    }
    manager->signal = signal;
    // data is held only long enough to store the ref; the manager pointer is returned as
    // QueryInterface gave it.
    InterfacePtr<IDocumentSignalData> data(static_cast<IDocumentSignalData*>(boss->QueryInterface(IID_IDOCUMENTSIGNALDATA)));
    if (data) static_cast<DocumentSignalDataImpl*>(data.get())->document = document;
    return manager;
}

// Binds each implementation class to its ID so that bosses listing these IDs get these classes.
void RegisterSignalImplementations(IImplementationRegistry& registry) {
    registry.Add(HostEntry<DocumentListImpl>(kDocumentListImpl));
    registry.Add(HostEntry<DocumentListSubjectImpl>(kDocumentListSubjectImpl));
    registry.Add(HostEntry<SignalMgrImpl>(kSignalMgrImpl));
    registry.Add(HostEntry<DocumentSignalDataImpl>(kDocumentSignalDataImpl));
}

}  // namespace host::doc
