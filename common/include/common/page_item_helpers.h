// Page-item helpers that Vespren and Plenwise share: the leaves of a group,
// every item that takes part in drawing an item, an item's bounds in its
// spread, where a document page lies among the spreads, and two conveniences
// on the host's UIDList. They keep no state; every interface they take is
// released on every path.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/ids.h"
#include "host/pm_rect.h"
#include "host/uid.h"

namespace host {
class IDocument;
class IHierarchy;
class ISpread;
}

// The item classes a plug-in's CollectGroupLeaves keeps (frames 25089, and in
// Vespren also 26123). Each plug-in defines it.
std::span<const host::ClassID> GroupLeafClasses();

// Appends the leaves of the item's group hierarchy of the plug-in's leaf
// classes, depth first in child order; groups themselves are never appended.
void CollectGroupLeaves(const host::UIDRef& item, host::UIDList& list);
// The same with the leaf classes given.
void CollectGroupLeavesOf(const host::UIDRef& item, host::UIDList& list, std::span<const host::ClassID> leafClasses);

// Appends the items that draw the item: a group's members (each with its own
// tree) and then the group; otherwise the item's drawing descendants, each
// after the inline frames of its text; for a text frame then the chain of
// its column up to the top and the frame itself again.
void CollectItemTree(const host::UIDRef& item, host::UIDList& list);
// As CollectItemTree for a non-group item, with the descendants first listed
// once each.
void CollectDescendants(const host::UIDRef& item, host::UIDList& list);

// Appends the trees (as CollectDescendants) of items `first` to `last` of
// `items`, each UID once, where it is first met; what the list holds already
// counts as met.
void CollectDescendantsOnce(const host::UIDList& items, int32_t first, int32_t last, host::UIDList& list);

// A UIDList of `db` working in `room`, the kept storage of a list that one
// caller fills over and over: once grown, it allocates no more. The room
// goes back, emptied, when the list goes. One borrower at a time.
class BorrowedUIDList {
public:
    BorrowedUIDList(host::IDataBase* db, std::vector<host::UID>& room) : list_(db), room_(room) {
        list_.Items().swap(room_);
        list_.Clear();
    }
    BorrowedUIDList(const BorrowedUIDList&) = delete;
    BorrowedUIDList& operator=(const BorrowedUIDList&) = delete;
    ~BorrowedUIDList() {
        list_.Clear();
        list_.Items().swap(room_);
    }
    host::UIDList& list() { return list_; }

private:
    host::UIDList list_;
    std::vector<host::UID>& room_;
};

// Appends the ref's UID; a list without a database becomes a one-item list
// of the ref. Returns true.
bool AppendRefToList(host::UIDList& list, const host::UIDRef& item);
host::UIDRef GetListRef(const host::UIDList& list, int32_t index);

// The item's bounds in its spread's coordinates; the empty rectangle when an
// interface on the way is missing.
host::PMRect GetItemBoundsInSpread(const host::UIDRef& item);
// As above, for a caller that already holds the item's hierarchy (may be
// null: the empty rectangle).
host::PMRect GetItemBoundsInSpread(const host::UIDRef& item, const host::IHierarchy* hierarchy);

// What the item paints, in its spread's coordinates: its bounds grown by
// the half of its stroke that lies outside its path. Overlap tests use these,
// since a border reaches past the path. Without a stroke that paints, the
// same as GetItemBoundsInSpread.
host::PMRect GetItemPaintedBoundsInSpread(const host::UIDRef& item);
host::PMRect GetItemPaintedBoundsInSpread(const host::UIDRef& item, const host::IHierarchy* hierarchy);

// The spread that holds `page` (counted) and the page's place in it, asked
// of the page's parent; null (place untouched) when the parent is no spread
// that lists the page. A caller that knows the page's UID need not go
// through the document's lists.
host::ISpread* QueryParentSpread(host::IDataBase* db, host::UID page, int32_t& pageInSpread);

// Finds the spread and the page within it that hold page `pageIndex` of the
// document's page list. False, with the spread index -1 and the page output
// untouched, when no spread holds it.
bool FindItemPosition(const host::IDocument* document, int32_t pageIndex, int32_t& spreadIndex, int32_t& pageInSpread);
// As above; with a position found, `spreadFound` (may be null) receives the
// spread's interface, counted.
bool FindItemPosition(const host::IDocument* document, int32_t pageIndex, int32_t& spreadIndex, int32_t& pageInSpread,
                      host::ISpread** spreadFound);
