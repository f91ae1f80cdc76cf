/*
 * Writes and reads tagged records in a page item's frame-tag-data blob, chiefly the 'AQMp' record
 * of a replacement frame. StoreReplacedBounds takes each item's painted spread bounds moved by
 * `shift` and has BuildReplacedBoundsRecord lay them out after the path field. It then hands the
 * block to StoreItemRecord, which edits a copy of the item's blob with PutTaggedRecord and applies
 * the result through the set-data command. GetItemRecord and ReadReplacedBounds instead locate the
 * record in the live blob with FindTaggedRecord and copy out only what is asked for.
 */
#include "record/replaced_bounds.h"

#include <cstring>
#include <limits>
#include <optional>
#include <vector>

#include "common/export_settings.h"
#include "common/frame_tag_data.h"
#include "common/page_item_helpers.h"
#include "common/path_block.h"
#include "host/cmd_utils.h"
#include "plugin_ids.h"
#include "record/tagged_record_blob.h"
#include "run/run_state.h"

namespace plenwise {
namespace {

constexpr const char* kTagOwnerPart = "Plenwise";

// The byte order is fixed whatever the host is: 1.5 points is 98304 = 0x00018000, written as 00 80
// 01 00.
void WriteLittle(uint8_t* at, int32_t value) {
    const auto u = static_cast<uint32_t>(value);
    at[0] = static_cast<uint8_t>(u);
    at[1] = static_cast<uint8_t>(u >> 8);
    at[2] = static_cast<uint8_t>(u >> 16);
    at[3] = static_cast<uint8_t>(u >> 24);
}

// The four bytes are taken as a signed value before scaling, so 00 80 FE FF gives -98304, which is
// -1.5 points.
double ReadLittle(const uint8_t* at) {
    const uint32_t u = uint32_t{at[0]} | (uint32_t{at[1]} << 8) | (uint32_t{at[2]} << 16) | (uint32_t{at[3]} << 24);
    return static_cast<int32_t>(u) / 65536.0;
}

}  // namespace

int32_t PointsToFixed(double points) {
    // ::PointsToFixed names the shared conversion in the global namespace, not this function.
    if (const std::optional<int32_t> fixed = ::PointsToFixed(points)) return *fixed;
    // A bound the record cannot hold stays at the record's limit on its side,
    // so that overlap tests against it still see the item reach that far.
    return points > 0 ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int32_t>::min();
}

MemoryBlock BuildReplacedBoundsRecord(const char* path, std::span<const host::PMRect> bounds, uint32_t* length) {
    const size_t pathLength = path != nullptr ? std::strlen(path) : 0;
    // The path needs one spare byte: a 1,023-byte path fits with the zero that ZeroBytes leaves
    // after it, but a 1,024-byte path does not.
    if (pathLength >= kPathFieldBytes) return nullptr;
    // Three bounds give 1,024 + 3 × 16 = 1,072 bytes. The sum is 64-bit, so it cannot wrap before
    // the UINT32_MAX check.
    const uint64_t size = kPathFieldBytes + uint64_t{kBoundsEntryBytes} * bounds.size();
    if (size > UINT32_MAX) return nullptr;
    auto* record = static_cast<uint8_t*>(AllocBlock(static_cast<uint32_t>(size)));
    if (record == nullptr) return nullptr;
    ZeroBytes(record, kPathFieldBytes);
    if (pathLength != 0) std::memcpy(record, path, pathLength);
    uint8_t* entry = record + kPathFieldBytes;
    for (const host::PMRect& r : bounds) {
        WriteLittle(entry, PointsToFixed(r.Left()));
        WriteLittle(entry + 4, PointsToFixed(r.Top()));
        WriteLittle(entry + 8, PointsToFixed(r.Right()));
        WriteLittle(entry + 12, PointsToFixed(r.Bottom()));
        entry += kBoundsEntryBytes;
    }
    if (length != nullptr) *length = static_cast<uint32_t>(size);
    return record;
}

int StoreReplacedBounds(const host::UIDRef& frame, const char* path, const host::UIDList* items,
                        host::PMPoint shift) {
    if (frame.IsNil()) return 0;
    std::vector<host::PMRect> bounds;
    if (items != nullptr) {
        bounds.reserve(static_cast<size_t>(items->Length()));
        for (int32_t i = 0; i < items->Length(); ++i) {
            host::PMRect r = GetItemPaintedBoundsInSpread(items->GetRef(i));
            r.MoveRel(shift.x, shift.y);
            bounds.push_back(r);
        }
    }
    // A placed run file leaves the path field all zeros, which reads back as an empty path.
    const char* recordPath = RunState().placeExportedFile != 0 ? nullptr : path;
    uint32_t length = 0;
    MemoryBlock record = BuildReplacedBoundsRecord(recordPath, bounds, &length);
    if (record == nullptr) return 0;
    return StoreItemRecord(frame, kReplacedBoundsTag, record, length);
}

int StoreItemRecord(const host::UIDRef& item, uint32_t tag, MemoryBlock data, uint32_t length) {
    BlockOwner dataOwner(data);
    host::InterfacePtr<IFrameTagData> tagData(item, IID_IPLNWFRAMETAGDATA);
    if (!tagData) return 0;
    // The edits go to a copy; the item's stored blob changes only when the command is processed.
    MemoryBlock blob = tagData->CopyData();
    // blobOwner does not exist yet at this point, so whatever PutTaggedRecord left in `blob` is
    // freed here.
    if (PutTaggedRecord(&blob, tag, data, length) != 1) {
        FreeBlock(blob);
        return 0;
    }
    BlockOwner blobOwner(blob);
    host::InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(kPLNWFrameTagSetDataCmdBoss));
    if (!command) return 0;
    host::InterfacePtr<IFrameTagData> commandData(command.get(), IID_IPLNWFRAMETAGDATA);
    if (!commandData) return 0;
    commandData->SetPart1(host::PMString(kTagOwnerPart));
    // release() hands the blob over to the command's data, so blobOwner no longer frees it.
    commandData->SetData(blobOwner.release());
    command->SetItemList(host::UIDList(item));
    return host::CmdUtils::ProcessCommand(command.get()) == host::kSuccess ? 1 : 0;
}

bool GetItemRecord(const host::UIDRef& item, uint32_t tag, MemoryBlock* dataOut, uint32_t* lengthOut) {
    if (dataOut != nullptr) *dataOut = nullptr;
    if (lengthOut != nullptr) *lengthOut = 0;
    host::InterfacePtr<IFrameTagData> tagData(item, IID_IPLNWFRAMETAGDATA);
    if (!tagData) return false;
    // Read in place: the object keeps its blob while `tagData` holds it, and
    // only the one record asked for is copied out.
    const MemoryBlock blob = tagData->GetData();
    RecordSpan span;
    if (blob == nullptr || !FindTaggedRecord(blob, tag, span)) return false;
    if (dataOut == nullptr) {
        if (lengthOut != nullptr) *lengthOut = span.length;
        // This is the length-only query: a 1,040-byte record sets *lengthOut to 1,040 and still
        // answers false.
        return false;
    }
    MemoryBlock copy = AllocBlock(span.length);
    // A zero-length record may allocate nothing; it still succeeds, with *dataOut null and a
    // length of 0.
    if (copy == nullptr && span.length != 0) return false;
    if (span.length != 0) std::memcpy(copy, static_cast<const uint8_t*>(blob) + span.dataOffset, span.length);
    *dataOut = copy;
    if (lengthOut != nullptr) *lengthOut = span.length;
    return true;
}

int ReadReplacedBounds(const host::UIDRef& item, char** pathOut, RectList* rectsOut) {
    // Asked for every candidate item of every page: the record is read in
    // place, the object keeping its blob while `tagData` holds it.
    host::InterfacePtr<IFrameTagData> tagData(item, IID_IPLNWFRAMETAGDATA);
    if (!tagData) return 0;
    const MemoryBlock blob = tagData->GetData();
    RecordSpan span;
    if (blob == nullptr || !FindTaggedRecord(blob, kReplacedBoundsTag, span)) return 0;
    const uint32_t length = span.length;
    // An empty record counts as read but supplies no path and no bounds, so both outputs are left
    // as they were.
    if (length == 0) return 1;
    // The path must end inside its own field; a record without one names no file.
    if (length < kPathFieldBytes) return 0;
    const auto* bytes = static_cast<const uint8_t*>(blob) + span.dataOffset;
    if (std::memchr(bytes, 0, kPathFieldBytes) == nullptr) return 0;
    // A nonzero result from SetPath frees *pathOut through FreePath, and the function still
    // answers 1.
    if (pathOut != nullptr && SetPath(pathOut, reinterpret_cast<const char*>(bytes)) != 0) FreePath(pathOut);
    if (rectsOut != nullptr) {
        // Trailing bytes short of a whole entry are ignored: a 1,060-byte record has 36 bytes
        // after the field, which makes 2 entries.
        const uint32_t entries = (length - kPathFieldBytes) / kBoundsEntryBytes;
        for (uint32_t i = 0; i < entries; ++i) {
            const uint8_t* e = bytes + kPathFieldBytes + i * kBoundsEntryBytes;
            // If AppendRect fails, the loop stops and keeps the rectangles already appended.
            if (!AppendRect(*rectsOut, host::PMRect(ReadLittle(e), ReadLittle(e + 4), ReadLittle(e + 8),
                                                    ReadLittle(e + 12))))
                break;
        }
    }
    return 1;
}

}  // namespace plenwise
