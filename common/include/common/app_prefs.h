// Application-preferences blob kept in the host's workspace (<P>AppPrefs).
#pragma once

#include <cstdint>

#include "common/memory_runtime.h"
#include "common/stored_blob.h"
#include "host/pm_stream.h"
#include "host/pm_unknown.h"

class IAppPrefs : public host::IPMUnknown {
public:
    // Replaces the blob by a copy of the block; null clears it.
    virtual void SetData(MemoryBlock block) = 0;
    // A new block with a copy of the blob (the caller frees it), or null.
    virtual MemoryBlock GetData() const = 0;
    virtual void ReadWrite(host::IPMStream* stream, host::ImplementationID id) = 0;
};

class PluginAppPrefs : public host::CPMUnknown<IAppPrefs> {
public:
    explicit PluginAppPrefs(host::IPMUnknown* boss) : CPMUnknown(boss) {}

    void SetData(MemoryBlock block) override;
    MemoryBlock GetData() const override;
    void ReadWrite(host::IPMStream* stream, host::ImplementationID id) override;

    int32_t Size() const { return blob_.Size(); }

private:
    StoredBlob blob_;
};
