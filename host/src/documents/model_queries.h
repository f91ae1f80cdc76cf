// Questions about the document model that several interfaces and commands
// ask: parents and children, coordinates, the page an item is on, stacking.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document_database.h"
#include "host/pm_matrix.h"
#include "host/pm_rect.h"

namespace host::doc {

// Parent in the hierarchy: items name theirs, spread layers and pages their
// spread; kInvalidUID for a spread or an object outside the hierarchy.
UID ParentOf(const DocumentDatabase& db, UID uid);
// Children in the hierarchy: a spread's spread layers, a layer's or item's
// children. A view of the record: valid until the next change of a record.
std::span<const UID> ChildrenOf(const DocumentDatabase& db, UID uid);
// The spread layer above the object (the object itself for a spread layer).
UID SpreadLayerOf(const DocumentDatabase& db, UID uid);
UID SpreadOf(const DocumentDatabase& db, UID uid);
// The ancestor that is a child of a spread layer (the item itself when it is one).
UID TopLevelItemOf(const DocumentDatabase& db, UID uid);
// The text frame that shows the story of an inline frame; kInvalidUID otherwise.
UID InlineOwnerOf(const DocumentDatabase& db, UID uid);

// Bounds in the object's inner space (a group's: its members').
PMRect InnerBounds(const DocumentDatabase& db, UID uid);
PMMatrix InnerToParent(const DocumentDatabase& db, UID uid);
// From the inner space up to (not including) `ancestor`, or up to the spread.
PMMatrix InnerToAncestor(const DocumentDatabase& db, UID uid, UID ancestor);
PMRect BoundsInSpread(const DocumentDatabase& db, UID uid);

// The page the item is on (spread.h has the rule), kInvalidUID for none.
UID OwnerPageOf(const DocumentDatabase& db, UID item);
// Items on page `position` of a spread; see ISpread::GetItemsOnPage.
void ItemsOnPage(const DocumentDatabase& db, UID spread, int32_t position, bool includePage, bool includePasteboard,
                 bool topLevelOnly, std::vector<UID>& out);

// Where the object lies in the stacking order (arranger.h); nullopt for an
// object that is on no spread.
std::optional<std::vector<int64_t>> StackingKey(const DocumentDatabase& db, UID uid);
// The same key appended to `out`; false (and `out` as it was) for none.
bool AppendStackingKey(const DocumentDatabase& db, UID uid, std::vector<int64_t>& out);

// A link's path as the file system knows it: relative paths start at the
// document's folder.
std::string FullPath(const DocumentDatabase& db, const std::string& path);
// Why the file at `path` (as a link names it; page `index` of a PDF) cannot
// be drawn (a damaged picture), by the export's own checks; empty when it
// can, or when nothing is there.
std::string PlacedFileProblem(const DocumentDatabase& db, const std::string& path, int32_t index);

// Page UIDs of the document in page-list order.
const std::vector<UID>& DocumentPages(const DocumentDatabase& db);

// --- Changes ---------------------------------------------------------------------
// Takes the item out of its parent's child list.
void DetachItem(DocumentDatabase& db, UID item);
// The same for several items, in one pass over each parent's list: a
// command on a page's many items must not shift the list once per item.
void DetachItems(DocumentDatabase& db, std::span<const UID> items);
// Puts the item into a parent's child list at `index` (-1: in front of all).
void AttachItem(DocumentDatabase& db, UID item, UID parent, int32_t index = -1);
// Moves the item to `index` of its parent's child list (one step back: to
// its index - 1), at the cost of the items between.
void MoveItem(DocumentDatabase& db, UID item, size_t index);
// Deletes the item with everything it holds (content, links, story, inline frames).
void DeleteItemTree(DocumentDatabase& db, UID item);
// DeleteItemTree for each item of a list, in list order (an item gone with
// one before it is skipped), taking the items out of each parent's list in
// one pass: a page's many replaced items are deleted in one command.
void DeleteItemTrees(DocumentDatabase& db, std::span<const UID> items);
// A copy of the item with everything it holds under `parent`, shifted by (dx, dy).
UID CopyItemTree(DocumentDatabase& db, UID item, UID parent, double dx, double dy);
// Deletes a spread with its pages, spread layers and items.
void DeleteSpreadTree(DocumentDatabase& db, UID spread);
// A new spread layer for every spread and master spread, for a new document layer.
void AddSpreadLayers(DocumentDatabase& db, UID docLayer);
// A new spread (or master spread) of `pageCount` pages at the end of its list.
UID AppendSpread(DocumentDatabase& db, bool master, int32_t pageCount, PMPoint pageSize, const std::string& name);

}  // namespace host::doc
