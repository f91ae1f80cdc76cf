// The 'AQMp' record of a replacement frame: the run file's path in a fixed
// 1,024-byte field (empty when the file is placed in the frame), then per
// replaced item its left, top, right and bottom in the item's spread as
// little-endian 16.16 points. It lives in the frame's tag-data blob and the
// driver reads it back through message 574.
#pragma once

#include <cstdint>
#include <span>

#include "common/memory_runtime.h"
#include "common/rect_list.h"
#include "host/pm_rect.h"
#include "host/uid.h"

namespace plenwise {

inline constexpr uint32_t kReplacedBoundsTag = 0x41514D70;  // "AQMp"
inline constexpr uint32_t kPathFieldBytes = 1024;
inline constexpr uint32_t kBoundsEntryBytes = 16;

// The shared 16.16 conversion; a value beyond it is held at the int32 limit
// on its side.
int32_t PointsToFixed(double points);

// The record's bytes for the path (null or "" for a placed file) and the
// bounds, in a new block; null when the path does not fit its field (it is
// never cut: a shortened path would name another file) or memory is short.
MemoryBlock BuildReplacedBoundsRecord(const char* path, std::span<const host::PMRect> bounds, uint32_t* length);

// Stores the record of the run's items on the frame: the path unless the run
// file was placed. 1 when stored, 0 otherwise (nil frame, path too long, no
// tag data, memory short, the set-data command failed).
// `shift` moves every bound (a staging page's items go back to the master
// moved by it).
int StoreReplacedBounds(const host::UIDRef& frame, const char* path, const host::UIDList* items,
                        host::PMPoint shift = {});

// Puts one record into the item's blob through the set-data command. Takes
// over `data` and frees it on every path. 1 when stored.
int StoreItemRecord(const host::UIDRef& item, uint32_t tag, MemoryBlock data, uint32_t length);

// Copies the item's record with the tag into a new block (*dataOut, null when
// none). Without dataOut only the length is reported and the answer is false.
bool GetItemRecord(const host::UIDRef& item, uint32_t tag, MemoryBlock* dataOut, uint32_t* lengthOut);

// 1 when the item's 'AQMp' record was read: its path into *pathOut (a new
// path block; the old one freed) and its bounds appended to *rectsOut; either
// may be null. 0 for no record or one that does not hold a whole path field
// with its terminator.
int ReadReplacedBounds(const host::UIDRef& item, char** pathOut, RectList* rectsOut);

}  // namespace plenwise
