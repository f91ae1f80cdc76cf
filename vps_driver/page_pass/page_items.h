// What the page pass asks of one page and its items: the page's items in
// stacking order, where an item reaches beyond the bleed box and the paper,
// which page holds it, and what it shows (placed content, linked file).
#pragma once

#include <cstdint>
#include <string>

#include "host/pm_rect.h"
#include "host/uid.h"

namespace host {
class IHierarchy;
}

namespace vespren {

// The items of page `pageIndex` of the job document, master items first,
// each part back to front, groups replaced by their leaves. `items` (may be
// null) is reset to the document's database; `count` (may be null) is reset
// and counts the items appended. False when a host interface is missing
// (what was appended stays).
bool CollectPageItems(int32_t pageIndex, host::UIDList* items, int32_t* count);

// Per side, how far the item reaches beyond its page widened by the job's
// bleeds, or beyond the job's paper centred on the page; 0 on a side where
// it does not. Zero for an item without a hierarchy.
host::PMRect GetBleedOverhang(const host::UIDRef& item);
host::PMRect GetPaperOverhang(const host::UIDRef& item);
// Both at once: the page and the item's bounds are looked up once.
void GetOverhangs(const host::UIDRef& item, host::PMRect& bleed, host::PMRect& paper);
// As above, for a caller that already holds the item's bounds in its spread.
void GetOverhangs(const host::UIDRef& item, const host::PMRect& bounds, host::PMRect& bleed, host::PMRect& paper);
// As above, with the item's hierarchy too (may be null: both zero).
void GetOverhangs(const host::UIDRef& item, const host::IHierarchy* hierarchy, const host::PMRect& bounds,
                  host::PMRect& bleed, host::PMRect& paper);

// Page-list index of the page that owns the item (an anchored or inline
// frame counts with the frame that holds it); -1 when none. `itemHierarchy`
// is the item's own hierarchy (may be null).
int32_t GetItemPage(const host::UIDRef& item, const host::IHierarchy* itemHierarchy);

// The index within the placed file (a PDF's page) that the item shows; 0
// when it shows no placed content. `hierarchy` is the item's (may be null).
int32_t GetPlacedContentIndex(const host::UIDRef& item, const host::IHierarchy* hierarchy);

// The name of the file linked to the item's content (UTF-8, PString). 0 with
// the name, possibly empty; 1 without a hierarchy or for an empty link name.
int32_t GetItemLinkName(const host::UIDRef& item, uint8_t* name);

// The full path of the file linked to the item's first child as UTF-8, or
// false when the item has none.
bool GetItemLinkPath(const host::UIDRef& item, std::string& path);

}  // namespace vespren
