// The optimiser's real work: page by page, the items on "_Tallowgrain_" are
// told static from variable, the static ones gathered into runs (run_rule.h),
// each run exported once and replaced by one frame that carries the 'AQMp'
// record. Replaced items are deleted together at the end. A run whose export
// failed, whose frame could not be made or whose record could not be stored
// keeps its items and leaves no frame.
#pragma once

#include <cstdint>

#include "host/uid.h"

namespace host {
class IDocument;
}

namespace plenwise {

// Returns 0.
int16_t OptimisePageRuns(host::IDocument* document, int32_t pageCount, const host::UIDRef& layerRef);

// The page's run candidates: items on the layer, groups replaced by their
// frame leaves, unlocked, back to front. False when the page is not found.
bool CollectLayerPageItems(host::IDocument* document, int32_t pageIndex, const host::UIDRef& layerRef,
                           host::UIDList& items);

bool IsOnLayer(const host::UIDRef& item, const host::UIDRef& layerRef);

// Deletes the items (3842) and, when that worked, tells the document (44804).
void DeleteReplacedItems(host::IDocument* document, const host::UIDList& replaced);

}  // namespace plenwise
