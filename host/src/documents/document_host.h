// The host's open documents: opening, saving and closing them with their
// signals, the application's document list, and the command processor.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command_processor.h"
#include "document_database.h"
#include "host/uid.h"

namespace host {
class Boss;
class ObjectModel;
}  // namespace host

namespace host::doc {

class DocumentHost {
public:
    explicit DocumentHost(ObjectModel& model) : model_(model) {}
    ~DocumentHost();
    DocumentHost(const DocumentHost&) = delete;
    DocumentHost& operator=(const DocumentHost&) = delete;

    CommandProcessor& Commands() { return commands_; }

    UIDRef Open(const std::string& path, std::string* error);
    UIDRef New(std::string_view text, std::string* error);
    bool Close(const UIDRef& document);
    bool Save(const UIDRef& document, const std::string& path);
    bool SaveCopy(const UIDRef& document, const std::string& path);
    std::string Text(const UIDRef& document);
    // Closes every document (host shutdown, before the plug-ins stop).
    void CloseAll();
    // Lets go of the host's own bosses (document list, responders).
    void Release();

    int32_t Count() const { return static_cast<int32_t>(documents_.size()); }
    DocumentDatabase* At(int32_t index) const;
    // The document list's boss, made on first use; counted interface `iid`.
    IPMUnknown* QueryDocumentList(PMIID iid);

private:
    DocumentDatabase* Find(const UIDRef& document) const;
    std::unique_ptr<DocumentDatabase> Load(std::string_view text, const std::string& name, std::string* error);
    void Signal(ServiceID signal, const UIDRef& document);
    void NotifyListChanged();
    void ResponderClasses(std::vector<ClassID>& out) const;

    ObjectModel& model_;
    CommandProcessor commands_;
    std::vector<std::unique_ptr<DocumentDatabase>> documents_;
    Boss* documentList_ = nullptr;
    struct Responder {
        Boss* boss;
        std::vector<ServiceID> signals;
    };
    std::map<ClassID, Responder> responders_;
    int32_t untitled_ = 0;
};

// The running host's documents; null without one.
DocumentHost* CurrentDocuments();
// A signal-manager boss (counted ISignalMgr) for one signal about a document.
IPMUnknown* NewSignalManager(ObjectModel& model, ServiceID signal, const UIDRef& document);

}  // namespace host::doc
