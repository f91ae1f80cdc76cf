/*
 * Answers questions about the document's object hierarchy by reading records from the database,
 * never changing them: parents, children, the enclosing spread layer, spread or top-level item,
 * coordinate transforms, the page an item is on, and stacking keys. Every upward walk uses one
 * helper that reads the parent from whichever record kind the object has, so each level costs a
 * single look-up. Bounds are carried outward by composing each level's matrix, and the owning page
 * is chosen from an item's box in spread coordinates. A stacking key is gathered from the item
 * upward and then reversed, so it runs from spread rank down to child position.
 */
#include "model_queries.h"

#include <algorithm>

#include "host/host_ids.h"

namespace host::doc {

namespace {

// Items name their parent, and spread layers and pages name their spread; any other record, or
// none, ends an upward walk.
UID ParentInRecord(const ObjectRecord* r) {
    if (r == nullptr) return kInvalidUID;
    if (const ItemRecord* item = std::get_if<ItemRecord>(&r->data)) return item->parent;
    if (const SpreadLayerRecord* layer = std::get_if<SpreadLayerRecord>(&r->data)) return layer->spread;
    if (const PageRecord* page = std::get_if<PageRecord>(&r->data)) return page->spread;
    return kInvalidUID;
}

}  // namespace

UID ParentOf(const DocumentDatabase& db, UID uid) { return ParentInRecord(db.Find(uid)); }

std::span<const UID> ChildrenOf(const DocumentDatabase& db, UID uid) {
    const ObjectRecord* r = db.Find(uid);
    if (r == nullptr) return {};
    if (const ItemRecord* item = std::get_if<ItemRecord>(&r->data)) return item->children;
    if (const SpreadLayerRecord* layer = std::get_if<SpreadLayerRecord>(&r->data)) return layer->children;
    if (const SpreadRecord* spread = std::get_if<SpreadRecord>(&r->data)) return spread->layers;
    return {};
}

UID SpreadLayerOf(const DocumentDatabase& db, UID uid) {
    // Bounded by the document's size: a parent chain never loops. One
    // look-up per level gives both the level's class and its parent.
    for (UID x = uid; x.IsValid();) {
        const ObjectRecord* r = db.Find(x);
        if (r != nullptr && r->cls == kSpreadLayerBoss) return x;
        x = ParentInRecord(r);
    }
    return kInvalidUID;
}

// Tests the record's variant rather than its class, so a master spread, which also holds a
// SpreadRecord, stops the walk as well.
UID SpreadOf(const DocumentDatabase& db, UID uid) {
    for (UID x = uid; x.IsValid();) {
        const ObjectRecord* r = db.Find(x);
        if (r != nullptr && std::holds_alternative<SpreadRecord>(r->data)) return x;
        x = ParentInRecord(r);
    }
    return kInvalidUID;
}

// Climbs until it finds an item whose parent has class kSpreadLayerBoss; reaching any non-item
// first (a spread layer, a page, a missing record) gives kInvalidUID.
UID TopLevelItemOf(const DocumentDatabase& db, UID uid) {
    for (UID x = uid; x.IsValid(); x = ParentOf(db, x)) {
        const ItemRecord* item = db.Get<ItemRecord>(x);
        if (item == nullptr) return kInvalidUID;
        if (db.GetClass(item->parent) == kSpreadLayerBoss) return x;
    }
    return kInvalidUID;
}

// The item's parent is the inline object, whose parent is the text column; the frame returned is
// the column's parent.
UID InlineOwnerOf(const DocumentDatabase& db, UID uid) {
    const ItemRecord* item = db.Get<ItemRecord>(uid);
    if (item == nullptr || db.GetClass(item->parent) != kInlineBoss) return kInvalidUID;
    const ItemRecord* inlineObject = db.Get<ItemRecord>(item->parent);
    const ItemRecord* column = db.Get<ItemRecord>(inlineObject->parent);
    return column != nullptr ? column->parent : kInvalidUID;
}

PMRect InnerBounds(const DocumentDatabase& db, UID uid) {
    const ObjectRecord* r = db.Find(uid);
    if (r == nullptr) return {};
    if (const PageRecord* page = std::get_if<PageRecord>(&r->data)) return page->bounds;
    const ItemRecord* item = std::get_if<ItemRecord>(&r->data);
    if (item == nullptr) return {};
    // Only groups and inline objects take their box from their members, each child's bounds mapped
    // into this object's inner space, recursively; an empty one gives a default PMRect.
    if (r->cls != kGroupItemBoss && r->cls != kInlineBoss) return item->bounds;
    PMRect box;
    for (UID child : item->children) box = box.Union(InnerToParent(db, child).TransformBox(InnerBounds(db, child)));
    return box;
}

PMMatrix InnerToParent(const DocumentDatabase& db, UID uid) {
    const ItemRecord* item = db.Get<ItemRecord>(uid);
    return item != nullptr ? item->matrix : PMMatrix{};
}

// Matrices compose from the object outward, and the ancestor's own matrix is not applied; spread
// layers, pages and spreads add the identity.
PMMatrix InnerToAncestor(const DocumentDatabase& db, UID uid, UID ancestor) {
    PMMatrix m;
    // One look-up per level gives both the level's matrix and its parent.
    for (UID x = uid; x.IsValid() && x != ancestor;) {
        const ObjectRecord* r = db.Find(x);
        const ItemRecord* item = r != nullptr ? std::get_if<ItemRecord>(&r->data) : nullptr;
        m = m.Then(item != nullptr ? item->matrix : PMMatrix{});
        x = ParentInRecord(r);
    }
    return m;
}

PMRect BoundsInSpread(const DocumentDatabase& db, UID uid) {
    // With kInvalidUID as the ancestor the walk runs to the top, and the levels above the items
    // add no transform, so the result is in spread coordinates.
    return InnerToAncestor(db, uid, kInvalidUID).TransformBox(InnerBounds(db, uid));
}

namespace {

double OverlapArea(const PMRect& a, const PMRect& b) {
    PMRect overlap;
    return Intersect(a, b, &overlap) ? overlap.Width() * overlap.Height() : 0;
}

}  // namespace

UID OwnerPageOf(const DocumentDatabase& db, UID item) {
    const UID top = TopLevelItemOf(db, item);
    const SpreadRecord* spread = db.Get<SpreadRecord>(SpreadOf(db, top));
    if (!top.IsValid() || spread == nullptr) return kInvalidUID;
    const PMRect box = BoundsInSpread(db, top);
    const PMPoint centre = box.Center();
    // Left and top edges belong to a page, right and bottom ones to the
    // next: a centre on the line between two pages is on the right-hand one.
    for (UID page : spread->pages) {
        const PMRect& p = db.Get<PageRecord>(page)->bounds;
        if (centre.x >= p.Left() && centre.x < p.Right() && centre.y >= p.Top() && centre.y < p.Bottom()) return page;
    }
    // A centre on no page (the pasteboard) goes to the page the box overlaps most. Only a strictly
    // larger area replaces the best, so ties stay with the earlier page, and a box overlapping
    // none leaves kInvalidUID. Example: overlaps of 100 with page 0 and 300 with page 1 give page
    // 1.
    UID best;
    double bestArea = 0;
    for (UID page : spread->pages) {
        const double area = OverlapArea(box, db.Get<PageRecord>(page)->bounds);
        if (area > bestArea) {
            bestArea = area;
            best = page;
        }
    }
    return best;
}

namespace {

// Depth-first, pre-order: each child comes before its own descendants.
void AppendDescendants(const DocumentDatabase& db, UID uid, std::vector<UID>& out) {
    for (UID child : ChildrenOf(db, uid)) {
        out.push_back(child);
        AppendDescendants(db, child, out);
    }
}

}  // namespace

void ItemsOnPage(const DocumentDatabase& db, UID spreadUID, int32_t position, bool includePage, bool includePasteboard,
                 bool topLevelOnly, std::vector<UID>& out) {
    const SpreadRecord* spread = db.Get<SpreadRecord>(spreadUID);
    if (spread == nullptr || position < 0 || position >= static_cast<int32_t>(spread->pages.size())) return;
    const UID page = spread->pages[static_cast<size_t>(position)];
    if (includePage) out.push_back(page);
    for (UID layerUID : spread->layers) {
        for (UID child : db.Get<SpreadLayerRecord>(layerUID)->children) {
            const UID owner = OwnerPageOf(db, child);
            // Kept: an item owned by this page, or, when pasteboard items are wanted, one owned by
            // no page.
            if (owner != page && !(includePasteboard && !owner.IsValid())) continue;
            out.push_back(child);
            if (!topLevelOnly) AppendDescendants(db, child, out);
        }
    }
}

// Example: an item at index 2 in a group at index 5 of a spread layer, on document layer 1, on the
// second spread after 3 masters. The walk collects [2, 5, 1, 4] and the reversal gives [4, 1, 5,
// 2]; master spreads rank before all spreads.
bool AppendStackingKey(const DocumentDatabase& db, UID uid, std::vector<int64_t>& out) {
    // The key is found from the item up and turned round in place at the end.
    const size_t start = out.size();
    UID x = uid;
    for (;;) {
        const UID parent = ParentOf(db, x);
        if (!parent.IsValid()) break;
        if (const SpreadLayerRecord* layer = db.Get<SpreadLayerRecord>(parent)) {
            // Positions through the database's memory of them: sorting a
            // layer of many items must not search the layer once per item.
            out.push_back(static_cast<int64_t>(db.PositionIn(layer->children, x)));
            const RootRecord& root = db.Root();
            out.push_back(static_cast<int64_t>(db.PositionIn(root.layers, layer->layer)));
            const size_t master = db.PositionIn(root.masters, layer->spread);
            const size_t spreadRank =
                master < root.masters.size() ? master : root.masters.size() + db.PositionIn(root.spreads, layer->spread);
            out.push_back(static_cast<int64_t>(spreadRank));
            std::reverse(out.begin() + static_cast<std::ptrdiff_t>(start), out.end());
            return true;
        }
        const ItemRecord* p = db.Get<ItemRecord>(parent);
        if (p == nullptr) break;
        const size_t at = db.PositionIn(p->children, x);
        if (at < p->children.size()) {
            out.push_back(static_cast<int64_t>(at));
        } else if (const StoryRecord* story = db.Get<StoryRecord>(p->story)) {
            // An inline object under the column that shows its story: after
            // the column's own drawing, in text order.
            const auto& inl = story->inlines;
            // Example: a column with 2 children and this inline third in its story gives 2 + 2 =
            // 4, after all of the column's children.
            out.push_back(static_cast<int64_t>(p->children.size()) + (std::find(inl.begin(), inl.end(), x) - inl.begin()));
        } else {
            break;
        }
        x = parent;
    }
    // A chain that never reaches a spread layer takes back everything this call appended.
    out.resize(start);
    return false;
}

std::optional<std::vector<int64_t>> StackingKey(const DocumentDatabase& db, UID uid) {
    std::vector<int64_t> key;
    key.reserve(8);
    if (!AppendStackingKey(db, uid, key)) return std::nullopt;
    return key;
}

// The reference is to the database's own list, so it lives only as long as the database.
const std::vector<UID>& DocumentPages(const DocumentDatabase& db) { return db.Pages(); }

}  // namespace host::doc
