// The session, its workspace and the application object.
#pragma once

#include <cstdint>

#include "host/pm_unknown.h"

namespace host {

class IDataBase;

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
};

}  // namespace host
