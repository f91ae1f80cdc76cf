// The host's page-item utilities on its utility boss.
#include <algorithm>
#include <string>

#include "../boss.h"
#include "doc_impl.h"
#include "host/cmd_utils.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/host_runtime.h"
#include "host/page_item_utils.h"
#include "impl_ids.h"
#include "model_queries.h"
#include "registrations.h"

namespace host::doc {
namespace {

// An empty ClassID when the ref has no database, so every type test below then answers false.
ClassID ClassOf(const UIDRef& ref) {
    return ref.GetDataBase() != nullptr ? ref.GetDataBase()->GetClass(ref.GetUID()) : ClassID{};
}

// Each test compares the item's exact boss class with one class.
class PageItemTypeUtilsImpl final : public CPMUnknown<IPageItemTypeUtils> {
public:
    using CPMUnknown::CPMUnknown;
    bool IsTextFrame(const UIDRef& item) const override { return ClassOf(item) == kTextFrameItemBoss; }
    bool IsGraphicFrame(const UIDRef& item) const override { return ClassOf(item) == kFrameItemBoss; }
    bool IsGroup(const UIDRef& item) const override { return ClassOf(item) == kGroupItemBoss; }
};

class OwnerPageUtilsImpl final : public CPMUnknown<IOwnerPageUtils> {
public:
    using CPMUnknown::CPMUnknown;
    UID GetOwnerPageUID(const IHierarchy* item) const override {
        UID uid;
        // DatabaseOf also gives the item's UID through uid.
        DocumentDatabase* db = DatabaseOf(item, uid);
        return db != nullptr ? OwnerPageOf(*db, uid) : kInvalidUID;
    }
};

class LayoutUtilsImpl final : public CPMUnknown<ILayoutUtils> {
public:
    using CPMUnknown::CPMUnknown;
    // Page bounds are stored in spread coordinates; with inSpreadCoordinates 0 the box moves so
    // its top-left is at the origin (left 612, top 0 becomes left 0, top 0, same size) before m is
    // applied.
    PMRect GetPageBounds(const UIDRef& page, const PMMatrix& m, int32_t inSpreadCoordinates) const override {
        DocumentDatabase* db = AsDocument(page.GetDataBase());
        const PageRecord* record = db != nullptr ? db->Get<PageRecord>(page.GetUID()) : nullptr;
        if (record == nullptr) return {};
        PMRect box = record->bounds;
        if (inSpreadCoordinates == 0) box.MoveRel(-box.Left(), -box.Top());
        return m.TransformBox(box);
    }
};

class AnchorOwnerUtilsImpl final : public CPMUnknown<IAnchorOwnerUtils> {
public:
    using CPMUnknown::CPMUnknown;
    // Returns 1 and sets *owner to the anchoring frame in the same database when InlineOwnerOf
    // finds one; on 0, *owner is left as it was.
    int32_t GetOwner(const UIDRef& item, UIDRef* owner) const override {
        DocumentDatabase* db = AsDocument(item.GetDataBase());
        if (db == nullptr || owner == nullptr) return 0;
        const UID frame = InlineOwnerOf(*db, item.GetUID());
        if (!frame.IsValid()) return 0;
        *owner = UIDRef(db, frame);
        return 1;
    }
};

class MasterPageUtilsImpl final : public CPMUnknown<IMasterPageUtils> {
public:
    using CPMUnknown::CPMUnknown;
    int32_t IsMasterItemHidden(const UIDRef& masterItem, const UIDRef& page) const override {
        DocumentDatabase* db = AsDocument(page.GetDataBase());
        const PageRecord* record = db != nullptr ? db->Get<PageRecord>(page.GetUID()) : nullptr;
        // A master item counts as hidden whenever the page cannot be read or the two refs are in
        // different databases.
        if (record == nullptr || masterItem.GetDataBase() != page.GetDataBase()) return 1;
        // An item on a spread other than the page's master is not shown on the page, so it is
        // hidden too.
        if (SpreadOf(*db, masterItem.GetUID()) != record->master) return 1;
        const auto& hidden = record->overridden;
        // The override is looked up by top-level item, so an item inside a group is judged by its
        // group.
        return std::find(hidden.begin(), hidden.end(), TopLevelItemOf(*db, masterItem.GetUID())) != hidden.end() ? 1 : 0;
    }
    ICommand* CreateOverrideMasterItemsCmd(const UIDList& pages, int32_t, int32_t kind) const override {
        // Only a non-empty page list with kOverrideAllItems gives a command; the second argument
        // is not used.
        if (pages.IsEmpty() || kind != kOverrideAllItems) return nullptr;
        ICommand* command = CmdUtils::CreateCommand(kOverrideMasterItemsCmdBoss);
        if (command != nullptr) command->SetItemList(pages);
        return command;
    }
};

// The stand-in has no database-wide observers; the broadcast is traced so a
// test can see it.
class BroadcastUtilsImpl final : public CPMUnknown<IBroadcastUtils> {
public:
    using CPMUnknown::CPMUnknown;
    // Only traces the call, as in "broadcast of class 12 protocol 34 to a document".
    void Broadcast(IDataBase* db, ClassID changedBy, PMIID protocol, void*) const override {
        TraceEvent("notify", std::string("broadcast of class ") + std::to_string(changedBy.Get()) + " protocol " +
                                 std::to_string(protocol.Get()) + (db != nullptr ? " to a document" : " to nothing"));
    }
};

}  // namespace

// Binds each utility implementation to its ID so that bosses listing these IDs get these classes.
void RegisterUtilityImplementations(IImplementationRegistry& registry) {
    registry.Add(HostEntry<PageItemTypeUtilsImpl>(kPageItemTypeUtilsImpl));
    registry.Add(HostEntry<OwnerPageUtilsImpl>(kOwnerPageUtilsImpl));
    registry.Add(HostEntry<LayoutUtilsImpl>(kLayoutUtilsImpl));
    registry.Add(HostEntry<AnchorOwnerUtilsImpl>(kAnchorOwnerUtilsImpl));
    registry.Add(HostEntry<MasterPageUtilsImpl>(kMasterPageUtilsImpl));
    registry.Add(HostEntry<BroadcastUtilsImpl>(kBroadcastUtilsImpl));
}

}  // namespace host::doc
