// Per-document settings of a plug-in (<P>DocPrefs, DocPrefsData): two int16
// values and a blob, kept with the document.
//
// Stored form, in this order: int16 value1, int16 value2, int32 size (-1: no
// blob), then the blob's bytes.
#pragma once

#include <cstdint>

#include "common/memory_runtime.h"
#include "common/stored_blob.h"
#include "host/pm_stream.h"
#include "host/pm_unknown.h"

class IDocPrefs : public host::IPMUnknown {
public:
    virtual int16_t GetValue1() const = 0;
    virtual void SetValue1(int16_t value) = 0;
    virtual int16_t GetValue2() const = 0;
    virtual void SetValue2(int16_t value) = 0;
    // A new block with a copy of the blob (the caller frees it), or null.
    virtual MemoryBlock GetData() const = 0;
    // Replaces the blob by a copy of the block; null clears it.
    virtual void SetData(MemoryBlock block) = 0;
    virtual void ReadWrite(host::IPMStream* stream, host::ImplementationID id) = 0;
};

class PluginDocPrefs : public host::CPMUnknown<IDocPrefs> {
public:
    explicit PluginDocPrefs(host::IPMUnknown* boss) : CPMUnknown(boss) {}

    int16_t GetValue1() const override { return value1_; }
    void SetValue1(int16_t value) override { SetValue(value1_, value); }
    int16_t GetValue2() const override { return value2_; }
    void SetValue2(int16_t value) override { SetValue(value2_, value); }
    MemoryBlock GetData() const override;
    void SetData(MemoryBlock block) override;
    void ReadWrite(host::IPMStream* stream, host::ImplementationID id) override;

    int32_t Size() const { return blob_.Size(); }

private:
    void SetValue(int16_t& field, int16_t value);

    int16_t value1_ = 0;
    int16_t value2_ = 1;
    StoredBlob blob_;
};
