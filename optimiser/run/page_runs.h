// The optimiser's real work: page by page, the items on "_Tallowgrain_" are
// told static from variable, the static ones gathered into runs (run_rule.h),
// each run exported once and replaced by one frame that carries the 'AQMp'
// record. Replaced items are deleted together at the end. A run whose export
// failed, whose frame could not be made or whose record could not be stored
// keeps its items and leaves no frame and no run file.
#pragma once

#include <cstdint>
#include <vector>

#include "host/pm_rect.h"
#include "host/uid.h"

namespace host {
class IDocument;
}

namespace plenwise {

// Returns 0.
int16_t OptimisePageRuns(host::IDocument* document, int32_t pageCount, const host::UIDRef& layerRef);

// One page's printable items on the optimiser layer, back to front, with
// what each paints in the spread (its bounds and its border's outer half). Only an item that may join a run can be
// replaced; the others stay in the document and stand in the stacking order
// among the runs, as variable items do: text frames inside groups, items
// that reach into another page's output area (the run file covers this
// page's only), and items of other pages or of the pasteboard that reach
// into this page's.
struct LayerPageItems {
    host::UIDList items;
    std::vector<host::PMRect> bounds;
    std::vector<uint8_t> mayJoin;  // per item: 1 when it may join a run
    // Per item: the position of the first item of the same top-level group
    // (a group's leaves stand together, back to front), or its own position
    // when it is no group's leaf. Empty when the page holds no group.
    std::vector<int32_t> groupStart;
};

// The page's run candidates: items on the layer, groups replaced by their
// frame leaves, unlocked, back to front. False when the page is not found.
bool CollectLayerPageItems(host::IDocument* document, int32_t pageIndex, const host::UIDRef& layerRef,
                           host::UIDList& items);
// The same with the items that stand among the runs. False when the page is
// not found.
bool CollectLayerPageItems(host::IDocument* document, int32_t pageIndex, const host::UIDRef& layerRef,
                           LayerPageItems& page);

bool IsOnLayer(const host::UIDRef& item, const host::UIDRef& layerRef);

// Deletes the items (3842) and, when that worked, tells the document (44804).
void DeleteReplacedItems(host::IDocument* document, const host::UIDList& replaced);

}  // namespace plenwise
