/*
 * Keeps the application preferences as a blob the object owns, hands out copies of it and records
 * changes through the workspace database.
 */
#include "common/app_prefs.h"

#include "common/workspace_database.h"
#include "host/session.h"

void PluginAppPrefs::SetData(MemoryBlock block) {
    host::IDataBase* db = WorkspaceDataBase();
    if (db == nullptr) return;
    db->BeginTransaction();
    // Marking the object dirty inside the transaction, before the blob changes, lets the database
    // save the new data; without a workspace the block is dropped.
    db->PreDirty(this, host::ImplementationID{}, 1);
    blob_.Assign(block);
    db->EndTransaction();
}

MemoryBlock PluginAppPrefs::GetData() const { return blob_.Copy(); }

void PluginAppPrefs::ReadWrite(host::IPMStream* stream, host::ImplementationID) {
    if (stream != nullptr) blob_.ReadWrite(stream);
}
