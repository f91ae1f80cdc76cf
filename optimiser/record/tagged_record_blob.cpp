/*
 * Keeps a blob of tagged records: a header whose first four bytes hold the payload length P and
 * whose next four hold a version, followed by records. Each record is a length n, a tag and n data
 * bytes, with the numbers written by WriteBig. ValidPayload checks that the block size equals P
 * plus the header, and WalkRecords checks that the records exactly tile P. FindTaggedRecord does
 * both checks and reports the first record with a given tag. PutTaggedRecord removes any record
 * with that tag and appends the new one at the end of a freshly allocated block.
 */
#include "record/tagged_record_blob.h"

#include <cstring>

#include "host/session.h"
#include "kvn/memory_service.h"

namespace plenwise {
namespace {

// memcpy reads the four bytes at any alignment, and ByteSwap32 then reverses their order.
uint32_t ReadBig(const uint8_t* at) {
    uint32_t raw;
    std::memcpy(&raw, at, sizeof raw);
    return ByteSwap32(raw);
}

void WriteBig(uint8_t* at, uint32_t value) {
    const uint32_t raw = ByteSwap32(value);
    std::memcpy(at, &raw, sizeof raw);
}

// Walks whole records inside P. `visit` answers true to stop at a record.
// False when a record header or its data would reach past P.
template <typename Visit>
bool WalkRecords(const uint8_t* bytes, uint32_t payload, Visit visit) {
    // r is 64-bit, so r plus a record header plus n cannot wrap.
    uint64_t r = 0;
    while (r < payload) {
        if (payload - r < kRecordHeaderBytes) return false;
        const uint32_t n = ReadBig(bytes + kBlobHeaderBytes + r);
        const uint32_t tag = ReadBig(bytes + kBlobHeaderBytes + r + 4);
        if (uint64_t{n} > payload - r - kRecordHeaderBytes) return false;
        if (visit(static_cast<uint32_t>(r), n, tag)) return true;
        r += kRecordHeaderBytes + uint64_t{n};
    }
    // Every step stays within P, so leaving the loop means r equals P and the records fill the
    // payload exactly; P = 0 passes with no records.
    return true;
}

// P when the block is exactly P + 8 bytes (its records not yet walked).
constexpr uint32_t kNoPayload = UINT32_MAX;
uint32_t ValidPayload(const void* blob) {
    if (blob == nullptr) return kNoPayload;
    const uint32_t size = BlockSize(blob);
    if (size < kBlobHeaderBytes) return kNoPayload;
    const uint32_t payload = ReadBig(static_cast<const uint8_t*>(blob));
    // A payload of UINT32_MAX never passes, because UINT32_MAX plus the header exceeds any 32-bit
    // size. kNoPayload therefore never stands for a valid blob.
    return uint64_t{payload} + kBlobHeaderBytes == size ? payload : kNoPayload;
}

}  // namespace

uint32_t ByteSwap32(uint32_t value) {
    // For example, 0x11223344 becomes 0x44332211.
    return ((value & 0xFFu) << 24) | ((value & 0xFF00u) << 8) | ((value >> 8) & 0xFF00u) | (value >> 24);
}

bool IsValidBlob(const void* blob) {
    const uint32_t payload = ValidPayload(blob);
    return payload != kNoPayload &&
           WalkRecords(static_cast<const uint8_t*>(blob), payload, [](uint32_t, uint32_t, uint32_t) { return false; });
}

bool FindTaggedRecord(const void* blob, uint32_t tag, RecordSpan& span) {
    // One walk both checks that the records tile the payload and finds the
    // first with the tag (every candidate item of every page is asked about).
    const uint32_t payload = ValidPayload(blob);
    if (payload == kNoPayload) return false;
    bool found = false;
    RecordSpan first;
    const bool whole = WalkRecords(static_cast<const uint8_t*>(blob), payload,
                                   [&](uint32_t r, uint32_t n, uint32_t recordTag) {
                                       // The visitor never stops the walk, so later records are
                                       // still checked, and a second record with the same tag is
                                       // ignored.
                                       if (!found && recordTag == tag) {
                                           first.dataOffset = kBlobHeaderBytes + r + kRecordHeaderBytes;
                                           first.length = n;
                                           found = true;
                                       }
                                       return false;
                                   });
    if (!whole || !found) return false;
    span = first;
    return true;
}

void ResizeBlock(MemoryBlock* block, uint32_t size) {
    ClearMemError();
    if (block == nullptr || *block == nullptr) return;
    host::InterfacePtr<kvn::IKVNMemory> memory(host::GetExecutionContextSession(), kvn::IID_IKVNMEMORY);
    if (!memory) return;
    // A failed resize leaves *block as it was.
    if (void* resized = memory->Resize(*block, size)) *block = resized;
}

int PutTaggedRecord(MemoryBlock* blob, uint32_t tag, const void* data, uint32_t length) {
    if (blob == nullptr) return 0;
    // An invalid blob is freed and started over, losing every record it held.
    if (*blob != nullptr && !IsValidBlob(*blob)) {
        FreeBlock(*blob);
        *blob = nullptr;
    }
    if (*blob == nullptr) {
        *blob = AllocBlock(kBlobHeaderBytes);
        if (*blob == nullptr) return 0;
        WriteBig(static_cast<uint8_t*>(*blob), 0);
        WriteBig(static_cast<uint8_t*>(*blob) + 4, kBlobVersion);
    }
    auto* bytes = static_cast<uint8_t*>(*blob);
    uint32_t payload = ReadBig(bytes);
    RecordSpan old;
    if (FindTaggedRecord(*blob, tag, old)) {
        // The memmove closes the gap by pulling every byte after the old record down onto its
        // header, and P then shrinks by n plus the record header.
        const uint32_t start = old.dataOffset - kRecordHeaderBytes;  // block offset of the record
        const uint32_t end = old.dataOffset + old.length;
        std::memmove(bytes + start, bytes + end, kBlobHeaderBytes + payload - end);
        payload -= old.length + kRecordHeaderBytes;
        WriteBig(bytes, payload);
        // If the resize fails, the block stays larger, but only the header and the new P bytes are
        // copied below, so the stale tail is dropped.
        ResizeBlock(blob, payload + kBlobHeaderBytes);
        bytes = static_cast<uint8_t*>(*blob);
    }
    const uint64_t grownSize = uint64_t{payload} + kBlobHeaderBytes + kRecordHeaderBytes + length;
    if (grownSize > UINT32_MAX) return 0;
    auto* grown = static_cast<uint8_t*>(AllocBlock(static_cast<uint32_t>(grownSize)));
    // A failure here answers 0 after any old record with this tag has already been removed from
    // *blob.
    if (grown == nullptr) return 0;
    std::memcpy(grown, bytes, kBlobHeaderBytes + payload);
    FreeBlock(*blob);
    *blob = grown;
    // The new record goes at the end, so a replaced record moves behind all the others.
    WriteBig(grown + kBlobHeaderBytes + payload, length);
    WriteBig(grown + kBlobHeaderBytes + payload + 4, tag);
    if (length != 0) std::memcpy(grown + kBlobHeaderBytes + payload + kRecordHeaderBytes, data, length);
    // P is rewritten last, so it covers the old payload plus the new record.
    WriteBig(grown, payload + kRecordHeaderBytes + length);
    return 1;
}

}  // namespace plenwise
