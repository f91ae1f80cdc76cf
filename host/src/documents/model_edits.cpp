// Changes of the document model that several commands make: items taken out,
// put in, moved, deleted and copied with everything they hold, and spreads.
#include "model_queries.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <unordered_set>

#include "host/host_ids.h"

namespace host::doc {

namespace {

std::vector<UID>* EditableChildren(DocumentDatabase& db, UID parent) {
    if (db.GetClass(parent) == kSpreadLayerBoss) return &db.Edit<SpreadLayerRecord>(parent)->children;
    if (ItemRecord* item = db.Edit<ItemRecord>(parent)) return &item->children;
    return nullptr;
}

}  // namespace

void DetachItem(DocumentDatabase& db, UID item) {
    const UID parent = ParentOf(db, item);
    std::vector<UID>* children = EditableChildren(db, parent);
    if (children == nullptr) return;
    const size_t at = db.PositionIn(*children, item);
    if (at < children->size()) children->erase(children->begin() + static_cast<std::ptrdiff_t>(at));
}

void DetachItems(DocumentDatabase& db, std::span<const UID> items) {
    std::map<UID, std::unordered_set<UID>> leaving;  // by parent
    for (UID item : items) leaving[ParentOf(db, item)].insert(item);
    for (const auto& entry : leaving) {
        const std::unordered_set<UID>& gone = entry.second;
        if (std::vector<UID>* children = EditableChildren(db, entry.first))
            std::erase_if(*children, [&gone](UID child) { return gone.count(child) != 0; });
    }
}

void AttachItem(DocumentDatabase& db, UID item, UID parent, int32_t index) {
    if (db.Get<ItemRecord>(item) == nullptr) return;
    if (index < 0 || static_cast<size_t>(index) > ChildrenOf(db, parent).size()) {
        // In front, as every copy a merged record makes: journalled as the
        // append, not as a copy of the parent's list.
        if (!db.AppendTo(parent, OwnedList::kChildren, item)) return;
    } else {
        std::vector<UID>* children = EditableChildren(db, parent);
        if (children == nullptr) return;
        children->insert(children->begin() + index, item);
    }
    db.Edit<ItemRecord>(item)->parent = parent;
}

void MoveItem(DocumentDatabase& db, UID item, size_t index) {
    const UID parent = ParentOf(db, item);
    db.MoveChild(parent, db.PositionIn(ChildrenOf(db, parent), item), index);
}

namespace {

void DeleteSubtree(DocumentDatabase& db, UID uid) {
    const ItemRecord* item = db.Get<ItemRecord>(uid);
    if (item == nullptr) return;
    const ItemRecord copy = *item;
    for (UID child : copy.children) DeleteSubtree(db, child);
    if (copy.link.IsValid()) {
        auto& links = db.EditRoot().links;
        links.erase(std::remove(links.begin(), links.end(), copy.link), links.end());
        db.Remove(copy.link);
    }
    if (db.GetClass(uid) == kTextColumnBoss) {
        if (const StoryRecord* story = db.Get<StoryRecord>(copy.story)) {
            const std::vector<UID> inlines = story->inlines;
            for (UID inl : inlines) DeleteSubtree(db, inl);
            db.Remove(copy.story);
        }
    }
    db.Remove(uid);
}

}  // namespace

void DeleteItemTree(DocumentDatabase& db, UID item) {
    if (db.Get<ItemRecord>(item) == nullptr) return;
    if (db.GetClass(ParentOf(db, item)) == kInlineBoss) {
        // An inline frame goes with its anchor: the story loses the character.
        const UID inlineUID = ParentOf(db, item);
        const UID storyUID = db.Get<ItemRecord>(inlineUID)->story;
        if (StoryRecord* story = db.Edit<StoryRecord>(storyUID)) {
            auto pos = std::find(story->inlines.begin(), story->inlines.end(), inlineUID) - story->inlines.begin();
            story->inlines.erase(story->inlines.begin() + pos);
            int64_t seen = -1;
            for (size_t i = 0; i < story->text.size(); ++i)
                if (story->text[i] == u'\uFFFC' && ++seen == pos) {
                    story->text.erase(i, 1);
                    break;
                }
        }
        DeleteSubtree(db, inlineUID);
        return;
    }
    DetachItem(db, item);
    DeleteSubtree(db, item);
}

void DeleteItemTrees(DocumentDatabase& db, std::span<const UID> items) {
    std::vector<UID> listed;
    listed.reserve(items.size());
    for (UID item : items) {
        const ItemRecord* record = db.Get<ItemRecord>(item);
        // An inline frame leaves its story, not a child list.
        if (record != nullptr && db.GetClass(record->parent) != kInlineBoss) listed.push_back(item);
    }
    DetachItems(db, listed);
    for (UID item : items) {
        if (db.Get<ItemRecord>(item) == nullptr) continue;
        if (db.GetClass(ParentOf(db, item)) == kInlineBoss)
            DeleteItemTree(db, item);
        else
            DeleteSubtree(db, item);
    }
}

namespace {

// The plug-in data a copy of the object gets: what its live objects hold now
// (the record keeps an object's data as it was before its latest change).
PluginData CurrentPluginData(const DocumentDatabase& db, UID uid, const PluginData& stored) {
    // Nothing stored, nothing to bring up to date: the live objects are not
    // streamed only to be dropped (most copied items of a merged record).
    if (stored.empty()) return {};
    PluginData now = db.CapturePluginData(uid);
    // An object that was only made, never changed, adds nothing.
    for (auto it = now.begin(); it != now.end();) it = stored.count(it->first) != 0 ? std::next(it) : now.erase(it);
    // Stored data without a live object is copied as it is; the stored bytes
    // of a live one are not copied only to be overwritten.
    for (const auto& [id, bytes] : stored) now.try_emplace(id, bytes);
    return now;
}

UID CopySubtree(DocumentDatabase& db, UID uid, UID parent, const PMMatrix* shift) {
    const ObjectRecord* r = db.Find(uid);
    const ItemRecord* original = r != nullptr ? std::get_if<ItemRecord>(&r->data) : nullptr;
    if (original == nullptr) return kInvalidUID;
    // One copy of the item, its fields then changed; the original's lists
    // are moved out of it, not copied again, and the copy moves into its record.
    const ClassID cls = r->cls;
    PluginData plugins = CurrentPluginData(db, uid, r->plugins);
    ItemRecord copy = *original;
    // The original's children, each replaced by its copy in turn: the list
    // becomes the copy's own without a second one.
    std::vector<UID> children = std::move(copy.children);
    const UID originalLink = copy.link;
    const UID originalStory = copy.story;
    copy.parent = parent;
    copy.children.clear();
    copy.link = kInvalidUID;
    copy.story = kInvalidUID;
    if (shift != nullptr) copy.matrix = copy.matrix.Then(*shift);
    const UID uidCopy = db.Create(cls, std::move(copy), std::move(plugins));
    for (UID& child : children) child = CopySubtree(db, child, uidCopy, nullptr);
    if (!children.empty()) db.Edit<ItemRecord>(uidCopy)->children = std::move(children);
    if (const LinkRecord* link = db.Get<LinkRecord>(originalLink)) {
        const UID linkCopy = db.Create(kLinkBoss, LinkRecord{uidCopy, link->path});
        db.Edit<ItemRecord>(uidCopy)->link = linkCopy;
        db.AppendTo(DocumentDatabase::kRootUID, OwnedList::kLinks, linkCopy);
    }
    if (const StoryRecord* story = db.Get<StoryRecord>(originalStory); story != nullptr && cls == kTextColumnBoss) {
        // As the children: each original inline replaced by its copy.
        std::vector<UID> inlines = story->inlines;
        const UID storyCopy = db.Create(kStoryBoss, StoryRecord{story->text, {}, uidCopy});
        for (UID& inl : inlines) {
            const UID inlCopy = CopySubtree(db, inl, uidCopy, nullptr);
            db.Edit<ItemRecord>(inlCopy)->story = storyCopy;
            inl = inlCopy;
        }
        db.Edit<StoryRecord>(storyCopy)->inlines = std::move(inlines);
        db.Edit<ItemRecord>(uidCopy)->story = storyCopy;
    }
    return uidCopy;
}

}  // namespace

UID CopyItemTree(DocumentDatabase& db, UID item, UID parent, double dx, double dy) {
    const PMMatrix shift = PMMatrix::Translation(dx, dy);
    const UID copy = CopySubtree(db, item, parent, &shift);
    if (!copy.IsValid()) return copy;
    // The parent's list gets the copy in front (as AttachItem does); the copy
    // names its parent from the start and is not edited twice more to say so,
    // unless the parent takes no children.
    if (!db.AppendTo(parent, OwnedList::kChildren, copy)) db.Edit<ItemRecord>(copy)->parent = kInvalidUID;
    return copy;
}

void DeleteSpreadTree(DocumentDatabase& db, UID spreadUID) {
    const SpreadRecord* spread = db.Get<SpreadRecord>(spreadUID);
    if (spread == nullptr) return;
    const SpreadRecord copy = *spread;
    for (UID layer : copy.layers) {
        const std::vector<UID> children = db.Get<SpreadLayerRecord>(layer)->children;
        for (UID child : children) DeleteSubtree(db, child);
        db.Remove(layer);
    }
    for (UID page : copy.pages) db.Remove(page);
    RootRecord& root = db.EditRoot();
    for (auto* list : {&root.spreads, &root.masters}) list->erase(std::remove(list->begin(), list->end(), spreadUID), list->end());
    db.Remove(spreadUID);
}

void AddSpreadLayers(DocumentDatabase& db, UID docLayer) {
    const RootRecord root = db.Root();
    for (const auto* list : {&root.masters, &root.spreads})
        for (UID spread : *list) {
            const UID layer = db.Create(kSpreadLayerBoss, SpreadLayerRecord{spread, docLayer, {}});
            db.Edit<SpreadRecord>(spread)->layers.push_back(layer);
        }
}

UID AppendSpread(DocumentDatabase& db, bool master, int32_t pageCount, PMPoint pageSize, const std::string& name) {
    const UID spreadUID = db.Create(master ? kMasterSpreadBoss : kSpreadBoss, SpreadRecord{master ? name : "", {}, {}});
    std::vector<UID> pages;
    pages.reserve(static_cast<size_t>(std::max(pageCount, 0)));
    for (int32_t p = 0; p < pageCount; ++p) {
        PageRecord page;
        page.spread = spreadUID;
        page.bounds = PMRect(p * pageSize.x, 0, (p + 1) * pageSize.x, pageSize.y);
        pages.push_back(db.Create(kPageBoss, page));
    }
    std::vector<UID> layers;
    layers.reserve(db.Root().layers.size());
    for (UID docLayer : db.Root().layers) layers.push_back(db.Create(kSpreadLayerBoss, SpreadLayerRecord{spreadUID, docLayer, {}}));
    SpreadRecord& spread = *db.Edit<SpreadRecord>(spreadUID);
    spread.pages = std::move(pages);
    spread.layers = std::move(layers);
    db.AppendTo(DocumentDatabase::kRootUID, master ? OwnedList::kMasters : OwnedList::kSpreads, spreadUID);
    return spreadUID;
}

}  // namespace host::doc
