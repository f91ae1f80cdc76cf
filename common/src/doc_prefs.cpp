#include "common/doc_prefs.h"

#include "common/workspace_database.h"
#include "host/session.h"

// The two values change inside a transaction of the session workspace's
// database, not the document's: nothing in the system reads them, and that
// is where they have always been marked.
void PluginDocPrefs::SetValue(int16_t& field, int16_t value) {
    if (field == value) return;
    host::IDataBase* db = WorkspaceDataBase();
    if (db == nullptr) return;
    db->BeginTransaction();
    db->PreDirty(this, host::ImplementationID{}, 1);
    field = value;
    db->EndTransaction();
}

MemoryBlock PluginDocPrefs::GetData() const { return blob_.Copy(); }

void PluginDocPrefs::SetData(MemoryBlock block) {
    host::IDataBase* db = host::GetDataBase(this);
    if (db == nullptr) return;
    db->BeginTransaction();
    db->PreDirty(this, host::ImplementationID{}, 1);
    blob_.Assign(block);
    db->EndTransaction();
}

void PluginDocPrefs::ReadWrite(host::IPMStream* stream, host::ImplementationID) {
    if (stream == nullptr) return;
    stream->XferInt16(value1_);
    stream->XferInt16(value2_);
    blob_.ReadWrite(stream);
}
