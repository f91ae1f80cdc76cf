// Tag data of a page item (<P>FrameTagData, FrameTagRecord): a label, four
// text parts, an int32 value and a blob. The plain class holds the data a
// set-data command carries; the persistent one lives on page items and is
// kept with the document.
//
// Stored form of the persistent class, in this order: int32 value, part1 to
// part4 (each in the host string's stream form), int32 size, then the blob's
// bytes. The label is not stored.
#pragma once

#include <cstdint>

#include "common/memory_runtime.h"
#include "host/pm_stream.h"
#include "host/pm_string.h"
#include "host/pm_unknown.h"

class IFrameTagData : public host::IPMUnknown {
public:
    virtual void SetLabel(const host::PMString& label) = 0;
    virtual const host::PMString& GetLabel() const = 0;
    virtual const host::PMString& GetPart1() const = 0;
    virtual void SetPart1(const host::PMString& part) = 0;
    virtual const host::PMString& GetPart2() const = 0;
    virtual void SetPart2(const host::PMString& part) = 0;
    virtual const host::PMString& GetPart3() const = 0;
    virtual void SetPart3(const host::PMString& part) = 0;
    virtual const host::PMString& GetPart4() const = 0;
    virtual void SetPart4(const host::PMString& part) = 0;
    // "<part1_part2_part3_part4>", rebuilt on each call.
    virtual const host::PMString& GetTagText() = 0;
    virtual void SetValue(int32_t value) = 0;
    virtual const int32_t* GetValuePtr() const = 0;
    virtual int32_t GetDataSize() const = 0;
    // The blob itself, still owned by the object; null when there is none.
    virtual MemoryBlock GetData() const = 0;
    // A new block with a copy of the blob (the caller frees it), or null.
    virtual MemoryBlock CopyData() const = 0;
    // Takes ownership of the block; null leaves no blob.
    virtual void SetData(MemoryBlock blob) = 0;
    // Sets the four parts, the value (when the pointer is not null) and the
    // blob, of which the object takes ownership.
    virtual void SetAll(const host::PMString& part1, const host::PMString& part2, const host::PMString& part3,
                        const host::PMString& part4, const int32_t* value, MemoryBlock blob) = 0;
};

class PluginFrameTagData : public host::CPMUnknown<IFrameTagData> {
public:
    explicit PluginFrameTagData(host::IPMUnknown* boss) : CPMUnknown(boss) {}
    ~PluginFrameTagData() override;

    void SetLabel(const host::PMString& label) override;
    const host::PMString& GetLabel() const override { return label_; }
    const host::PMString& GetPart1() const override { return parts_[0]; }
    void SetPart1(const host::PMString& part) override { SetPart(0, part); }
    const host::PMString& GetPart2() const override { return parts_[1]; }
    void SetPart2(const host::PMString& part) override { SetPart(1, part); }
    const host::PMString& GetPart3() const override { return parts_[2]; }
    void SetPart3(const host::PMString& part) override { SetPart(2, part); }
    const host::PMString& GetPart4() const override { return parts_[3]; }
    void SetPart4(const host::PMString& part) override { SetPart(3, part); }
    const host::PMString& GetTagText() override;
    void SetValue(int32_t value) override;
    const int32_t* GetValuePtr() const override { return &value_; }
    int32_t GetDataSize() const override { return size_; }
    MemoryBlock GetData() const override { return blob_; }
    MemoryBlock CopyData() const override;
    void SetData(MemoryBlock blob) override;
    void SetAll(const host::PMString& part1, const host::PMString& part2, const host::PMString& part3,
                const host::PMString& part4, const int32_t* value, MemoryBlock blob) override;

protected:
    // The persistent class marks its object dirty before each change.
    virtual void MarkDirty() {}
    void SetPart(int index, const host::PMString& part);
    void StoreBlob(MemoryBlock blob);
    void ReadWriteData(host::IPMStream* stream);

    host::PMString label_;
    int32_t value_ = 0;
    host::PMString parts_[4];
    int32_t size_ = 0;
    MemoryBlock blob_ = nullptr;
    host::PMString tagText_;
};

class PluginFrameTagDataPersist : public PluginFrameTagData {
public:
    explicit PluginFrameTagDataPersist(host::IPMUnknown* boss) : PluginFrameTagData(boss) {}

    void SetAll(const host::PMString& part1, const host::PMString& part2, const host::PMString& part3,
                const host::PMString& part4, const int32_t* value, MemoryBlock blob) override;
    void ReadWrite(host::IPMStream* stream, host::ImplementationID) { ReadWriteData(stream); }

protected:
    void MarkDirty() override;
};
