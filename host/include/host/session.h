// The session, its workspace and the application object.
#pragma once

#include <cstdint>

#include "host/id_file.h"
#include "host/pm_unknown.h"
#include "host/uid.h"

namespace host {

// The session boss carries the host's global interfaces and the plug-ins'
// add-ins (idle tasks, module interfaces, the family's services).
class ISession : public IPMUnknown {
public:
    // Both return a counted reference.
    virtual IPMUnknown* QueryWorkspace() const = 0;
    virtual IPMUnknown* QueryApplication() const = 0;
};

// Session of the running host; null when no host runs. Not counted.
ISession* GetExecutionContextSession();

// Database of the workspace or of a document. Changes go inside transactions;
// an object marks itself dirty before it changes persistent data.
class IDataBase {
public:
    virtual void BeginTransaction() = 0;
    virtual void EndTransaction() = 0;
    virtual bool InTransaction() const = 0;
    // `impl` may be invalid (the whole object); `flag` as the caller passes it.
    virtual void PreDirty(const IPMUnknown* object, ImplementationID impl, int32_t flag) = 0;
    virtual int32_t DirtyCount() const = 0;

    // Objects addressed by UID. Documents hold them; the workspace's database
    // holds none, so these answer "nothing" there.
    virtual ClassID GetClass(UID) const { return ClassID{}; }
    virtual bool IsValidUID(UID) const { return false; }
    // A counted interface of the object, or null.
    virtual IPMUnknown* Instantiate(UID, PMIID) const { return nullptr; }
    // The document object of a document's database.
    virtual UID GetRootUID() const { return kInvalidUID; }
    // The file the database is saved to; null for one that was never saved.
    virtual const IDFile* GetSysFile() const { return nullptr; }
    // The file the database was read from; for a document opened from a file
    // the same as GetSysFile, null for a new one.
    virtual const IDFile* GetReadOnlySysFile() const { return nullptr; }

protected:
    ~IDataBase() = default;
};

// Workspace interface: gives its database.
class IWorkspace : public IPMUnknown {
public:
    virtual IDataBase* GetDataBase() const = 0;  // not counted; null without a database
};

// Any boss's interface: the database it lives in. Plug-ins reach it as
// ::GetDataBase(object).
IDataBase* GetDataBase(const IPMUnknown* object);

}  // namespace host

namespace host {

// The application object; on a server it has no dialog or panel managers.
class IApplication : public IPMUnknown {
public:
    virtual const char* GetApplicationName() const = 0;
    // The list of open documents (IDocumentList, counted), or null before
    // the host has started.
    virtual IPMUnknown* QueryDocumentList() const;
    // The action manager (IActionManager, counted), or null when the host
    // offers none.
    virtual IPMUnknown* QueryActionManager() const { return nullptr; }
};

}  // namespace host
