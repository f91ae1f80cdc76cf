/*
 * Holds a frame's tag data: a label, four text parts, a number and an owned memory block, and
 * streams the number, parts and block. Setters compare first and mark the object dirty before
 * changing anything. The blob goes through StoreBlob, which frees the block it replaces. The
 * persistent variant marks dirty through its database and replaces SetAll with one comparison and
 * one mark.
 */
#include "common/frame_tag_data.h"

#include "common/stream_blob.h"
#include "host/session.h"

PluginFrameTagData::~PluginFrameTagData() { FreeBlock(blob_); }

void PluginFrameTagData::SetLabel(const host::PMString& label) {
    // The address check covers the object's own label being passed back in.
    if (&label == &label_ || label == label_) return;
    MarkDirty();
    label_ = label;
    label_.SetTranslatable(false);
}

void PluginFrameTagData::SetPart(int index, const host::PMString& part) {
    // index is used as given; within this document it is 0 to 3.
    if (&part == &parts_[index] || part == parts_[index]) return;
    MarkDirty();
    parts_[index] = part;
}

void PluginFrameTagData::SetValue(int32_t value) {
    if (value == value_) return;
    MarkDirty();
    value_ = value;
}

const host::PMString& PluginFrameTagData::GetTagText() {
    // Rebuilt in the member on every call, so the returned reference shows the latest parts; parts
    // a, b, c and d give "<a_b_c_d>".
    tagText_.clear();
    tagText_.Append(std::string_view("<"));
    for (int i = 0; i < 4; ++i) {
        if (i > 0) tagText_.Append(std::string_view("_"));
        tagText_.Append(parts_[i]);
    }
    tagText_.Append(std::string_view(">"));
    return tagText_;
}

MemoryBlock PluginFrameTagData::CopyData() const {
    // The caller owns the returned copy; no blob gives null.
    if (blob_ == nullptr || size_ <= 0) return nullptr;
    MemoryBlock copy = AllocBlock(static_cast<uint32_t>(size_));
    if (copy != nullptr) CopyBytes(copy, blob_, static_cast<uint32_t>(size_));
    return copy;
}

void PluginFrameTagData::StoreBlob(MemoryBlock blob) {
    // Storing the held block again must not free it.
    if (blob != blob_) FreeBlock(blob_);
    blob_ = blob;
    // Without a blob there are no bytes: a size left behind would make the
    // next write store bytes that do not exist.
    size_ = blob != nullptr ? static_cast<int32_t>(BlockSize(blob)) : 0;
}

void PluginFrameTagData::SetData(MemoryBlock blob) {
    MarkDirty();
    StoreBlob(blob);
}

void PluginFrameTagData::SetAll(const host::PMString& part1, const host::PMString& part2, const host::PMString& part3,
                                const host::PMString& part4, const int32_t* value, MemoryBlock blob) {
    SetPart(0, part1);
    SetPart(1, part2);
    SetPart(2, part3);
    SetPart(3, part4);
    if (value != nullptr) SetValue(*value);
    StoreBlob(blob);
}

void PluginFrameTagData::ReadWriteData(host::IPMStream* stream) {
    if (stream == nullptr) return;
    stream->XferInt32(value_);
    for (host::PMString& part : parts_) part.ReadWrite(stream);
    // Reading and writing take the same order: value, four parts, size, then bytes.
    if (stream->IsWriting()) {
        int32_t size = blob_ != nullptr ? size_ : 0;
        stream->XferInt32(size);
        if (size > 0) stream->XferByte(static_cast<uint8_t*>(blob_), size);
        return;
    }
    int32_t size = 0;
    stream->XferInt32(size);
    // The old block is freed before the read, so any failure below leaves no blob and a size of 0.
    FreeBlock(blob_);
    blob_ = nullptr;
    size_ = 0;
    // A damaged document (a negative size, more bytes than it holds, or a
    // block that cannot be had) gives no blob rather than a crash.
    if (!stream->IsGood()) return;
    MemoryBlock blob = ReadStreamBlob(stream, size);
    if (blob == nullptr) return;
    blob_ = blob;
    size_ = size;
}

void PluginFrameTagDataPersist::MarkDirty() {
    if (host::IDataBase* db = host::GetDataBase(this)) db->PreDirty(this, host::ImplementationID{}, 1);
}

void PluginFrameTagDataPersist::SetAll(const host::PMString& part1, const host::PMString& part2,
                                       const host::PMString& part3, const host::PMString& part4, const int32_t* value,
                                       MemoryBlock blob) {
    // Blobs are compared by pointer, so the same bytes in a new block still count as a change.
    const bool same = part1 == parts_[0] && part2 == parts_[1] && part3 == parts_[2] && part4 == parts_[3] &&
                      (value == nullptr || *value == value_) && blob == blob_;
    if (same) return;
    // One mark for the whole change; a new blob always counts as one.
    MarkDirty();
    parts_[0] = part1;
    parts_[1] = part2;
    parts_[2] = part3;
    parts_[3] = part4;
    if (value != nullptr) value_ = *value;
    StoreBlob(blob);
}
