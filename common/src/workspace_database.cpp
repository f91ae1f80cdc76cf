/*
 * Returns the database of the execution-context session's workspace, or null when there is no
 * session or workspace.
 */
#include "common/workspace_database.h"

host::IDataBase* WorkspaceDataBase() {
    host::ISession* session = host::GetExecutionContextSession();
    if (session == nullptr) return nullptr;
    host::InterfacePtr<host::IWorkspace> workspace(static_cast<host::IWorkspace*>(session->QueryWorkspace()));
    return workspace ? workspace->GetDataBase() : nullptr;
}
