// Where a picture element comes from and when one already made serves
// another placement: the page pass exports each picture once per job and
// places it again wherever the same picture recurs in the same way.
#pragma once

#include <cstdint>

#include "common/path_block.h"
#include "page_pass/page_items.h"
#include "host/uid.h"

namespace vespren {

// The item's source: the optimiser's run file (574; `isFile` stays false), a
// picture the merge plug-in names (587 then 575; `isFile` set, `pending` set
// when its element is resolved after the page) or the file linked to the
// item's content (`isFile` set). `path` receives a new block the caller
// frees; `isFile` and `pending` may be null. False without a source.
bool GetElementSource(const host::UIDRef& item, PathBlock* path, bool* isFile, bool* pending);

// Places the item from an existing picture element when one matches: a new
// ElementEntry on page entry `pageEntry`. True when it did. `boxes` are
// those of the page in work.
bool TryReusePicture(const host::UIDRef& item, const PageBoxes& boxes, bool relaxed, int32_t pageEntry);

// The first picture, in table order, that the item may reuse on the page in
// work (`boxes`, page entry `pageEntry`). Positions compare, and the offsets
// shift, relative to the page each element shows; an element serves only
// pages of the size of the one it was made on, whose box clips it.
// `elementPath` (may be null) receives a new block; the picture's use count
// grows by one.
bool FindReusablePicture(const host::UIDRef& item, const PageBoxes& boxes, int32_t pageEntry, PathBlock* elementPath,
                         int32_t* pictureIndex, bool relaxed, int32_t* offsetX, int32_t* offsetY);

// Records the picture element just made for the item on the page in work
// (`boxes`) as ElementEntry `elementIndex`, so that later placements can
// reuse it. False (nothing added) for an item without a source or without
// the interfaces needed.
bool AddPictureEntry(const host::UIDRef& item, const PageBoxes& boxes, int32_t elementIndex);

// A ready run file shows its frame's own page: its placement (ElementEntry
// `elementIndex`) on the page in work (`boxes`), which the frame reaches into
// across the bleeds, moves by the distance between the two pages' corners.
void PlaceRunFileOnPage(const host::UIDRef& frame, const PageBoxes& boxes, int32_t elementIndex);

// A placement whose element is known only after the page: an ElementEntry
// with an empty path now, completed by ResolvePendingPictures.
void AddPendingPicture(int32_t itemIndex, int32_t pageEntry, int32_t* elementIndex);

// Completes the pending placements of page `pageIndex` (its boxes `boxes`)
// from the page's item list: a match among the pictures made so far, else
// the item exported alone into its reserved placement. Empties the pending
// list.
void ResolvePendingPictures(const host::UIDList& items, int32_t pageIndex, const PageBoxes& boxes);

// Placements still pending (for the tests).
int32_t PendingPictureCount();
// Drops pending placements of an ended job.
void ClearPendingPictures();

}  // namespace vespren
