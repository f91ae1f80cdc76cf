/*
 * Keeps the host's open documents: it reads a document's text into a new database, owns each
 * database while it is open, and writes it back out to a file. New, Open, Save, SaveCopy and Close
 * each send document signals in a fixed order (before, during, after) to responder bosses, which
 * are made once per class and kept for the session. The document list boss is made on first query
 * and hears a model change whenever a document joins or leaves the list. The Host methods at the
 * end refuse to open or make a document while the host is not running, and trace why an open or a
 * new document failed.
 */
#include "document_host.h"

#include <fstream>
#include <sstream>

#include "../boss.h"
#include "../host_internal.h"
#include "../object_model.h"
#include "document_file.h"
#include "host/doc_signals.h"
#include "host/host_ids.h"
#include "host/service_provider.h"
#include "host/subject.h"

namespace host::doc {

// The document host of the current host; null when no host is current.
DocumentHost* CurrentDocuments() {
    Host* host = Host::Current();
    return host != nullptr ? host->impl().documents.get() : nullptr;
}

// Release frees the databases first, then the responder and document-list bosses.
DocumentHost::~DocumentHost() { Release(); }

// Null for any index outside 0 to Count() - 1.
DocumentDatabase* DocumentHost::At(int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return documents_[static_cast<size_t>(index)].get();
}

// Matched by database pointer only; the UID of the reference plays no part.
DocumentDatabase* DocumentHost::Find(const UIDRef& document) const {
    for (const auto& db : documents_)
        if (db.get() == document.GetDataBase()) return db.get();
    return nullptr;
}

// The database journals through commands_. When the text fails to read, the partly filled database
// is dropped and null comes back, with the reason in `error`.
std::unique_ptr<DocumentDatabase> DocumentHost::Load(std::string_view text, const std::string& name,
                                                     std::string* error) {
    auto db = std::make_unique<DocumentDatabase>(model_, commands_, name);
    if (!ReadDocumentJson(text, *db, error)) return nullptr;
    return db;
}

// Gathers, without duplicates, the classes of every service provider for each signal ID from
// kBeforeNewDocSignal through kAfterCloseDocSignal, taking every ID between the two as a document
// signal.
void DocumentHost::ResponderClasses(std::vector<ClassID>& out) const {
    for (uint32_t s = kBeforeNewDocSignal.Get(); s <= kAfterCloseDocSignal.Get(); ++s)
        for (const ObjectModel::ServiceProvider& p : model_.ServiceProviders(ServiceID{s}))
            if (std::find(out.begin(), out.end(), p.cls) == out.end()) out.push_back(p.cls);
}

// Calls only the responders whose signal list holds `signal`, each with a fresh signal manager for
// this signal and document.
void DocumentHost::Signal(ServiceID signal, const UIDRef& document) {
    std::vector<ClassID> classes;
    ResponderClasses(classes);
    for (ClassID cls : classes) {
        auto it = responders_.find(cls);
        if (it == responders_.end()) {
            // One boss per responder class for the whole session.
            Boss* boss = model_.NewBoss(cls);
            // Nothing is stored for a class whose boss cannot be made, so the next signal tries
            // again.
            if (boss == nullptr) continue;
            // The host's own reference, given back in Release.
            boss->AddRef();
            Responder responder{boss, {}};
            InterfacePtr<IK2ServiceProvider> provider(static_cast<IK2ServiceProvider*>(boss->QueryInterface(IID_IK2SERVICEPROVIDER)));
            // Without a service provider interface the signal list stays empty, so that responder
            // is never called.
            if (provider) {
                if (provider->HasMultipleIDs())
                    provider->GetServiceIDs(responder.signals);
                else
                    responder.signals.push_back(provider->GetDefaultServiceID());
            }
            it = responders_.emplace(cls, responder).first;
        }
        const auto& signals = it->second.signals;
        if (std::find(signals.begin(), signals.end(), signal) == signals.end()) continue;
        InterfacePtr<IResponder> responder(static_cast<IResponder*>(it->second.boss->QueryInterface(IID_IRESPONDER)));
        InterfacePtr<ISignalMgr> manager(static_cast<ISignalMgr*>(NewSignalManager(model_, signal, document)));
        if (responder && manager) responder->Respond(manager.get());
    }
}

// Made on first query and held with one reference until Release.
IPMUnknown* DocumentHost::QueryDocumentList(PMIID iid) {
    if (documentList_ == nullptr) {
        documentList_ = model_.NewBoss(kDocumentListBoss);
        if (documentList_ == nullptr) return nullptr;
        documentList_->AddRef();
    }
    return documentList_->QueryInterface(iid);
}

void DocumentHost::NotifyListChanged() {
    InterfacePtr<ISubject> subject(static_cast<ISubject*>(QueryDocumentList(IID_ISUBJECT)));
    if (subject) subject->ModelChange(kDocBoss, IID_IDOCUMENTLIST, nullptr);
}

UIDRef DocumentHost::New(std::string_view text, std::string* error) {
    Signal(kBeforeNewDocSignal, kInvalidUIDRef);
    // The before-new signal goes out even when the text then fails to load, and the untitled
    // counter moves on either way, so a failed load uses up a number.
    auto db = Load(text, "Untitled-" + std::to_string(++untitled_), error);
    if (!db) return kInvalidUIDRef;
    const UIDRef ref(db.get(), DocumentDatabase::kRootUID);
    // During-new comes before the database joins the list, so responders see the document while
    // Count() does not include it yet.
    Signal(kDuringNewDocSignal, ref);
    documents_.push_back(std::move(db));
    NotifyListChanged();
    Signal(kAfterNewDocSignal, ref);
    return ref;
}

UIDRef DocumentHost::Open(const std::string& path, std::string* error) {
    // The whole file is read before any signal, so an unreadable file sends none.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error != nullptr) *error = "cannot read " + path;
        return kInvalidUIDRef;
    }
    std::stringstream text;
    text << in.rdbuf();
    Signal(kBeforeOpenDocSignal, kInvalidUIDRef);
    auto db = Load(text.str(), path, error);
    if (!db) return kInvalidUIDRef;
    // Both the file to save to and the file read from become the opened path.
    db->SetSysFile(IDFile(path));
    db->SetReadOnlySysFile(IDFile(path));
    const UIDRef ref(db.get(), DocumentDatabase::kRootUID);
    Signal(kDuringOpenDocSignal, ref);
    documents_.push_back(std::move(db));
    NotifyListChanged();
    Signal(kAfterOpenDocSignal, ref);
    return ref;
}

std::string DocumentHost::Text(const UIDRef& document) {
    DocumentDatabase* db = Find(document);
    return db != nullptr ? WriteDocumentJson(*db) : std::string();
}

namespace {

bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

bool DocumentHost::Save(const UIDRef& document, const std::string& path) {
    DocumentDatabase* db = Find(document);
    if (db == nullptr) return false;
    // A save is a "save as" when a path is given that differs from the document's file, or the
    // document has no file. Example: with file "a.lyt", path "b.lyt" saves as to b, while an empty
    // path saves to a.
    const bool saveAs = !path.empty() && (db->GetSysFile() == nullptr || db->GetSysFile()->GetPath() != path);
    const std::string target = !path.empty() ? path : (db->GetSysFile() != nullptr ? db->GetSysFile()->GetPath() : "");
    // Nothing is signalled when there is nowhere to write.
    if (target.empty()) return false;
    Signal(saveAs ? kBeforeSaveAsDocSignal : kBeforeSaveDocSignal, document);
    const bool ok = WriteFile(target, WriteDocumentJson(*db));
    // The after signal goes out whether or not the write succeeded; only on success does the
    // target become the document's file.
    if (ok) db->SetSysFile(IDFile(target));
    Signal(saveAs ? kAfterSaveAsDocSignal : kAfterSaveDocSignal, document);
    return ok;
}

bool DocumentHost::SaveCopy(const UIDRef& document, const std::string& path) {
    DocumentDatabase* db = Find(document);
    if (db == nullptr || path.empty()) return false;
    Signal(kBeforeSaveACopyDocSignal, document);
    // The document's own file stays as it was.
    const bool ok = WriteFile(path, WriteDocumentJson(*db));
    Signal(kAfterSaveACopyDocSignal, document);
    return ok;
}

bool DocumentHost::Close(const UIDRef& document) {
    DocumentDatabase* db = Find(document);
    if (db == nullptr) return false;
    Signal(kBeforeCloseDocSignal, document);
    Signal(kDuringCloseDocSignal, document);
    auto it = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == db; });
    // Held past the erase so that after-close responders and commands_ can still reach the
    // database; it is freed when Close returns.
    std::unique_ptr<DocumentDatabase> closing = std::move(*it);
    documents_.erase(it);
    NotifyListChanged();
    // Responders hear of the close while the document still answers.
    Signal(kAfterCloseDocSignal, document);
    commands_.Forget(*closing);
    return true;
}

void DocumentHost::CloseAll() {
    while (!documents_.empty()) Close(UIDRef(documents_.back().get(), DocumentDatabase::kRootUID));
}

void DocumentHost::Release() {
    // Frees the databases directly, sending no close signals.
    documents_.clear();
    for (auto& [cls, responder] : responders_) responder.boss->Release();
    responders_.clear();
    if (documentList_ != nullptr) std::exchange(documentList_, nullptr)->Release();
}

}  // namespace host::doc

namespace host {

IPMUnknown* IApplication::QueryDocumentList() const {
    doc::DocumentHost* documents = doc::CurrentDocuments();
    return documents != nullptr ? documents->QueryDocumentList(IID_IDOCUMENTLIST) : nullptr;
}

UIDRef Host::OpenDocument(const std::string& path) {
    // Open and New refuse before start and after shutdown, leaving a trace; Close, Save and the
    // rest go straight to the documents.
    if (!impl_->started || impl_->shutDown) {
        impl_->AddTrace("document", "cannot open " + path + ": the host is not running");
        return kInvalidUIDRef;
    }
    std::string error;
    const UIDRef ref = impl_->documents->Open(path, &error);
    if (ref.IsNil()) impl_->AddTrace("document", "cannot open " + path + ": " + error);
    return ref;
}

UIDRef Host::NewDocument(const std::string& text) {
    if (!impl_->started || impl_->shutDown) {
        impl_->AddTrace("document", "cannot make a document: the host is not running");
        return kInvalidUIDRef;
    }
    std::string error;
    const UIDRef ref = impl_->documents->New(text, &error);
    if (ref.IsNil()) impl_->AddTrace("document", "cannot make a document: " + error);
    return ref;
}

bool Host::CloseDocument(const UIDRef& document) { return impl_->documents->Close(document); }
bool Host::SaveDocument(const UIDRef& document, const std::string& path) {
    return impl_->documents->Save(document, path);
}
bool Host::SaveDocumentCopy(const UIDRef& document, const std::string& path) {
    return impl_->documents->SaveCopy(document, path);
}
std::string Host::DocumentText(const UIDRef& document) { return impl_->documents->Text(document); }
int32_t Host::OpenDocumentCount() const { return impl_->documents->Count(); }

}  // namespace host
