// What the page pass asks of one page and its items: the page's items in
// stacking order, where an item reaches beyond the bleed box and the paper,
// which page holds it, and what it shows (placed content, linked file).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/pm_rect.h"
#include "host/uid.h"

namespace host {
class IDataBase;
class IHierarchy;
}

namespace vespren {

// Where one page's items stand on that page. An element file shows the page
// it was exported from, so everything compared or shifted between elements
// is measured from that page's corner: the page's own box for the items of
// its spread, the box of the master page behind it for the items its master
// lends it (the host moves those onto the page keeping their place relative
// to the page's corner). Boxes are in their own spread's coordinates.
struct PageBoxes {
    host::UID spread;
    host::PMRect page;
    host::UID masterSpread;  // kInvalidUID: the page has no master
    host::PMRect masterPage;

    // The box `item` is measured against on this page: the one of the
    // spread that holds it, else the box of the item's own page (zero
    // without one). `hierarchy` is the item's (may be null).
    host::PMRect For(const host::UIDRef& item, const host::IHierarchy* hierarchy) const;

    // The spread bounds of each item the page collected, as measured while
    // collecting it: the pass asks them of its candidates again, and nothing
    // it does before the page is done moves an item. Null for an item the
    // page did not collect.
    const host::PMRect* CollectedBounds(const host::UIDRef& item) const;

    // Back to no page, keeping the room of `collected`.
    void Reset();

    struct ItemBounds {
        host::UID uid;
        host::PMRect bounds;
    };
    host::IDataBase* collectedFrom = nullptr;
    std::vector<ItemBounds> collected;  // in UID order
};

// The items that page `pageIndex` of the job document prints, master items
// first, each part back to front, groups replaced by their leaves. A page
// prints every item on a visible, printing layer (not a guide layer) that
// reaches into its output area (the page widened by the job's bleeds),
// whichever page the item belongs to; of its master spread, the items of any
// of its pages that reach into the output area of the master page behind it.
// `items` (may be null) is reset to the document's database; `count` (may be
// null) is reset and counts the items appended; `boxes` (may be null) is
// reset and receives the page's boxes and the bounds of the items collected.
// False when a host interface is missing (what was appended stays).
bool CollectPageItems(int32_t pageIndex, host::UIDList* items, int32_t* count, PageBoxes* boxes = nullptr);

// The box of the page that owns the item, in its spread's coordinates; false
// (box untouched) without a hierarchy or a page. `hierarchy` is the item's
// (may be null).
bool GetOwnerPageBox(const host::UIDRef& item, const host::IHierarchy* hierarchy, host::PMRect& box);

// Per side, how far the item reaches beyond its page widened by the job's
// bleeds, or beyond the job's paper centred on the page; 0 on a side where
// it does not. Measured against the item's own page; zero for an item
// without a hierarchy or a page.
host::PMRect GetBleedOverhang(const host::UIDRef& item);
host::PMRect GetPaperOverhang(const host::UIDRef& item);
// Both at once, for an item with the bounds `bounds` measured against the
// page box `page` (all in one spread's coordinates).
void GetOverhangs(const host::PMRect& page, const host::PMRect& bounds, host::PMRect& bleed, host::PMRect& paper);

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
