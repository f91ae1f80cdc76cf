#include "common/app_prefs.h"

#include "common/stream_blob.h"
#include "host/session.h"

PluginAppPrefs::~PluginAppPrefs() { DropBlob(); }

void PluginAppPrefs::DropBlob() {
    FreeBlock(blob_);
    blob_ = nullptr;
    size_ = -1;
}

void PluginAppPrefs::SetData(MemoryBlock block) {
    host::ISession* session = host::GetExecutionContextSession();
    if (session == nullptr) return;
    host::InterfacePtr<host::IWorkspace> workspace(static_cast<host::IWorkspace*>(session->QueryWorkspace()));
    host::IDataBase* db = workspace ? workspace->GetDataBase() : nullptr;
    if (db == nullptr) return;
    db->BeginTransaction();
    db->PreDirty(this, host::ImplementationID{}, 1);
    DropBlob();
    if (block != nullptr) {
        const uint32_t size = BlockSize(block);
        blob_ = AllocBlock(size);
        // Without a copy there is no blob: a size without bytes would be
        // persisted as garbage by the next write.
        if (blob_ != nullptr) {
            CopyBytes(blob_, block, size);
            size_ = static_cast<int32_t>(size);
        }
    }
    db->EndTransaction();
}

MemoryBlock PluginAppPrefs::GetData() const {
    if (blob_ == nullptr || size_ == -1) return nullptr;
    MemoryBlock copy = AllocBlock(static_cast<uint32_t>(size_));
    if (copy != nullptr) CopyBytes(copy, blob_, static_cast<uint32_t>(size_));
    return copy;
}

void PluginAppPrefs::ReadWrite(host::IPMStream* stream, host::ImplementationID) {
    if (stream == nullptr) return;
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
    // A stored size that is negative or larger than the stream holds is
    // corrupt: keep no blob.
    blob_ = ReadStreamBlob(stream, size);
    if (blob_ != nullptr) size_ = size;
}
