#include "common/doc_prefs.h"

#include "common/stream_blob.h"
#include "host/session.h"

PluginDocPrefs::~PluginDocPrefs() { DropBlob(); }

void PluginDocPrefs::DropBlob() {
    FreeBlock(blob_);
    blob_ = nullptr;
    size_ = -1;
}

// The two values change inside a transaction of the session workspace's
// database, not the document's: nothing in the system reads them, and that
// is where they have always been marked.
void PluginDocPrefs::SetValue(int16_t& field, int16_t value) {
    if (field == value) return;
    host::ISession* session = host::GetExecutionContextSession();
    if (session == nullptr) return;
    host::InterfacePtr<host::IWorkspace> workspace(static_cast<host::IWorkspace*>(session->QueryWorkspace()));
    host::IDataBase* db = workspace ? workspace->GetDataBase() : nullptr;
    if (db == nullptr) return;
    db->BeginTransaction();
    db->PreDirty(this, host::ImplementationID{}, 1);
    field = value;
    db->EndTransaction();
}

MemoryBlock PluginDocPrefs::GetData() const {
    if (blob_ == nullptr || size_ == -1) return nullptr;
    MemoryBlock copy = AllocBlock(static_cast<uint32_t>(size_));
    if (copy != nullptr) CopyBytes(copy, blob_, static_cast<uint32_t>(size_));
    return copy;
}

void PluginDocPrefs::SetData(MemoryBlock block) {
    host::IDataBase* db = host::GetDataBase(this);
    if (db == nullptr) return;
    db->BeginTransaction();
    db->PreDirty(this, host::ImplementationID{}, 1);
    DropBlob();
    if (block != nullptr) {
        const uint32_t size = BlockSize(block);
        blob_ = AllocBlock(size);
        // A size without bytes would be written as bytes that do not exist:
        // a failed copy leaves no blob at all.
        if (blob_ != nullptr) {
            CopyBytes(blob_, block, size);
            size_ = static_cast<int32_t>(size);
        }
    }
    db->EndTransaction();
}

void PluginDocPrefs::ReadWrite(host::IPMStream* stream, host::ImplementationID) {
    if (stream == nullptr) return;
    stream->XferInt16(value1_);
    stream->XferInt16(value2_);
    if (stream->IsWriting()) {
        int32_t size = blob_ != nullptr ? size_ : -1;
        stream->XferInt32(size);
        if (size > 0) stream->XferByte(static_cast<uint8_t*>(blob_), size);
        return;
    }
    int32_t size = -1;
    stream->XferInt32(size);
    DropBlob();
    if (!stream->IsGood() || size == -1) return;
    // -1 is the only negative size a document holds; anything else, or more
    // bytes than are there, is a damaged document: it gives no blob.
    if (size < 0) {
        SkipStreamBytes(stream, stream->BytesRemaining());
        return;
    }
    blob_ = ReadStreamBlob(stream, size);
    if (blob_ != nullptr) size_ = size;
}
