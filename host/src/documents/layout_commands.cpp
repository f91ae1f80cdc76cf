// The host's layout commands. Each reads its data interfaces, changes the
// document through its records (so the open sequence journals every change)
// and fails with the global error code 1 when its arguments do not fit.
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "command_data_impls.h"
#include "doc_impl.h"
#include "host/cmd_utils.h"
#include "host/host_ids.h"
#include "host/text_model.h"
#include "impl_ids.h"
#include "model_queries.h"
#include "registrations.h"

namespace host::doc {
namespace {

// Base of the layout commands: data access and failure.
class LayoutCommand : public Command {
public:
    using Command::Command;

protected:
    template <class Impl>
    const Impl* Data(PMIID iid) const {
        InterfacePtr<IPMUnknown> data(GetBoss(), iid);
        // The command's boss keeps its data alive while the command runs.
        return static_cast<const Impl*>(data.get());
    }
    DocumentDatabase* ListDb() const { return AsDocument(itemList_.GetDataBase()); }
    static void Fail() { ErrorUtils::PMSetGlobalErrorCode(kFailure); }
};

class NewLayerCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    void Do() override {
        const auto* data = Data<NewLayerCmdDataImpl>(IID_INEWLAYERCMDDATA);
        DocumentDatabase* db = data != nullptr ? AsDocument(data->document.GetDataBase()) : nullptr;
        if (db == nullptr || data->name.empty()) return Fail();
        LayerRecord layer;
        layer.name = data->name.GetUTF8String();
        layer.visible = data->visible;
        layer.locked = data->locked;
        layer.printable = data->printable;
        const UID uid = db->Create(kDocumentLayerBoss, layer);
        db->EditRoot().layers.push_back(uid);
        AddSpreadLayers(*db, uid);
        itemList_ = UIDList(UIDRef(db, uid));
    }
    PMString* CreateName() override { return new PMString("New layer"); }
};

class MoveToLayerCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    void Do() override {
        const auto* data = Data<UIDDataImpl>(IID_IUIDDATA);
        DocumentDatabase* db = ListDb();
        if (data == nullptr || db == nullptr || data->ref.GetDataBase() != db) return Fail();
        const auto& layers = db->Root().layers;
        const auto index = std::find(layers.begin(), layers.end(), data->ref.GetUID()) - layers.begin();
        if (index == static_cast<ptrdiff_t>(layers.size())) return Fail();
        std::vector<UID> targets;
        for (UID item : itemList_) {
            const SpreadRecord* spread = db->Get<SpreadRecord>(SpreadOf(*db, item));
            if (spread == nullptr || db->GetClass(ParentOf(*db, item)) != kSpreadLayerBoss) return Fail();
            targets.push_back(spread->layers[static_cast<size_t>(index)]);
        }
        // Out of their layers in one pass, then in front on the target, in list order.
        DetachItems(*db, itemList_.Items());
        std::unordered_set<UID> moved;
        for (size_t i = 0; i < targets.size(); ++i)
            if (moved.insert(itemList_.Items()[i]).second) AttachItem(*db, itemList_.Items()[i], targets[i]);
    }
    PMString* CreateName() override { return new PMString("Move to layer"); }
};

class DeleteCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    void Do() override {
        DocumentDatabase* db = ListDb();
        if (db == nullptr) return Fail();
        // Members of a group deleted earlier in the list are gone already.
        DeleteItemTrees(*db, itemList_.Items());
    }
    PMString* CreateName() override { return new PMString("Delete"); }
};

class SendBackwardCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    void Do() override {
        DocumentDatabase* db = ListDb();
        if (db == nullptr || itemList_.IsEmpty()) return Fail();
        for (UID item : itemList_) {
            const UID parent = ParentOf(*db, item);
            const size_t index = db->PositionIn(ChildrenOf(*db, parent), item);
            // An item already at the back cannot go further back.
            if (index == 0 || index == ChildrenOf(*db, parent).size()) return Fail();
            MoveItem(*db, item, index - 1);
        }
    }
    PMString* CreateName() override { return new PMString("Send backward"); }
};

class ApplyMasterCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    void Do() override {
        const auto* data = Data<ApplyMasterCmdDataImpl>(IID_IAPPLYMASTERCMDDATA);
        DocumentDatabase* db = ListDb();
        if (data == nullptr || db == nullptr) return Fail();
        const bool none = data->master.GetUID() == kInvalidUID;
        const SpreadRecord* master = none ? nullptr : db->Get<SpreadRecord>(data->master.GetUID());
        if (!none && (data->master.GetDataBase() != db || db->GetClass(data->master.GetUID()) != kMasterSpreadBoss))
            return Fail();
        for (UID pageUID : itemList_) {
            PageRecord* page = db->Edit<PageRecord>(pageUID);
            if (page == nullptr) return Fail();
            const auto& pages = db->Get<SpreadRecord>(page->spread)->pages;
            const auto position = static_cast<int32_t>(std::find(pages.begin(), pages.end(), pageUID) - pages.begin());
            page->master = none ? kInvalidUID : data->master.GetUID();
            // A page takes the master page at its own position, or the
            // master's last page when the master has fewer pages.
            page->masterPage = none ? 0 : std::min(position, static_cast<int32_t>(master->pages.size()) - 1);
            page->overridden.clear();
        }
    }
    PMString* CreateName() override { return new PMString("Apply master"); }
};

class NewSpreadCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    void Do() override {
        const auto* data = Data<NewSpreadCmdDataImpl>(IID_INEWSPREADCMDDATA);
        DocumentDatabase* db = data != nullptr ? AsDocument(data->document.GetDataBase()) : nullptr;
        if (db == nullptr || data->spreadCount < 1 || data->pagesPerSpread < 1) return Fail();
        PMPoint size{data->pageWidth, data->pageHeight};
        if (size.x <= 0 || size.y <= 0) size = db->Workspace().pageSize;
        const auto* masterData = Data<IntDataImpl>(IID_INEWSPREADMASTERDATA);
        const int32_t masterIndex = masterData != nullptr ? masterData->value : -1;
        UIDList made(db);
        for (int32_t i = 0; i < data->spreadCount; ++i) {
            std::string name;
            if (data->asMaster) name.append("M").append(std::to_string(db->Root().masters.size() + 1));
            const UID spread = AppendSpread(*db, data->asMaster, data->pagesPerSpread, size, name);
            if (!data->asMaster && data->position >= 0) {
                auto& spreads = db->EditRoot().spreads;
                spreads.pop_back();
                spreads.insert(spreads.begin() + std::min<size_t>(static_cast<size_t>(data->position) + i, spreads.size()),
                               spread);
            }
            const auto& masters = db->Root().masters;
            if (masterIndex >= 0 && masterIndex < static_cast<int32_t>(masters.size())) {
                const UID master = masters[static_cast<size_t>(masterIndex)];
                const auto masterPages = static_cast<int32_t>(db->Get<SpreadRecord>(master)->pages.size());
                // Read where they are: editing the pages moves no record.
                const std::vector<UID>& pages = db->Get<SpreadRecord>(spread)->pages;
                for (size_t p = 0; p < pages.size(); ++p) {
                    PageRecord* page = db->Edit<PageRecord>(pages[p]);
                    page->master = master;
                    page->masterPage = std::min(static_cast<int32_t>(p), masterPages - 1);
                }
            }
            made.Append(spread);
        }
        itemList_ = std::move(made);
    }
    PMString* CreateName() override { return new PMString("New spread"); }
};

// How far an item moves between two spreads to keep its place on its page:
// page p of `from` maps to page p of `to` (the last one when `to` has fewer).
PMMatrix PageShift(const DocumentDatabase& db, UID item, const SpreadRecord& from, const SpreadRecord& to) {
    // From a spread of one page every item maps from that page, whether it
    // lies on the page or beside it: no need to find its page from its
    // bounds (every merged record duplicates the items of such a spread).
    ptrdiff_t p = 0;
    if (from.pages.size() > 1) {
        const UID page = OwnerPageOf(db, item);
        p = std::find(from.pages.begin(), from.pages.end(), page) - from.pages.begin();
        if (p == static_cast<ptrdiff_t>(from.pages.size())) p = 0;
    }
    const size_t q = std::min(static_cast<size_t>(p), to.pages.size() - 1);
    const PMRect& a = db.Get<PageRecord>(from.pages[static_cast<size_t>(p)])->bounds;
    const PMRect& b = db.Get<PageRecord>(to.pages[q])->bounds;
    return PMMatrix::Translation(b.Left() - a.Left(), b.Top() - a.Top());
}

class MoveSpreadItemsToMasterCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    void Do() override {
        const auto* data = Data<SpreadPairDataImpl>(IID_ISPREADPAIRDATA);
        DocumentDatabase* db = data != nullptr ? AsDocument(data->first.GetDataBase()) : nullptr;
        if (db == nullptr || data->second.GetDataBase() != db) return Fail();
        const SpreadRecord* from = db->Get<SpreadRecord>(data->first.GetUID());
        const SpreadRecord* to = db->Get<SpreadRecord>(data->second.GetUID());
        if (from == nullptr || to == nullptr || db->GetClass(data->second.GetUID()) != kMasterSpreadBoss) return Fail();
        const SpreadRecord source = *from;
        const SpreadRecord target = *to;
        for (size_t l = 0; l < source.layers.size() && l < target.layers.size(); ++l) {
            const std::vector<UID> children = db->Get<SpreadLayerRecord>(source.layers[l])->children;
            for (UID item : children) {
                const PMMatrix shift = PageShift(*db, item, source, target);
                DetachItem(*db, item);
                ItemRecord* record = db->Edit<ItemRecord>(item);
                record->matrix = record->matrix.Then(shift);
                record->parent = kInvalidUID;
                AttachItem(*db, item, target.layers[l]);
            }
        }
    }
    PMString* CreateName() override { return new PMString("Move items to master"); }
};

class DeleteSpreadCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    void Do() override {
        DocumentDatabase* db = ListDb();
        if (db == nullptr || itemList_.IsEmpty()) return Fail();
        for (UID spread : itemList_) {
            if (db->Get<SpreadRecord>(spread) == nullptr) return Fail();
            // A document keeps at least one ordinary spread.
            const auto& spreads = db->Root().spreads;
            if (spreads.size() == 1 && spreads.front() == spread) return Fail();
            DeleteSpreadTree(*db, spread);
        }
    }
    PMString* CreateName() override { return new PMString("Delete spread"); }
};

class SetItemStateCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    void Do() override {
        const auto* data = Data<BoolDataImpl>(IID_IBOOLDATA);
        DocumentDatabase* db = ListDb();
        if (data == nullptr || db == nullptr) return Fail();
        for (UID item : itemList_) {
            ItemRecord* record = db->Edit<ItemRecord>(item);
            if (record == nullptr) return Fail();
            record->locked = data->value;
        }
    }
    PMString* CreateName() override { return new PMString("Lock position"); }
};

class ApplyGraphicAttrCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    void Do() override {
        const auto* data = Data<GraphicAttrCmdDataImpl>(IID_IGRAPHICATTRCMDDATA);
        DocumentDatabase* db = ListDb();
        if (data == nullptr || db == nullptr) return Fail();
        for (UID item : itemList_) {
            ItemRecord* record = db->Edit<ItemRecord>(item);
            if (record == nullptr) return Fail();
            if (data->fill) record->fill = *data->fill;
            if (data->stroke) record->stroke = *data->stroke;
            if (data->strokeWeight) record->strokeWeight = *data->strokeWeight;
        }
    }
    PMString* CreateName() override { return new PMString("Apply graphic attributes"); }
};

UID NewFrame(DocumentDatabase& db, UID spreadLayer, const PMRect& bounds, ClassID cls = kFrameItemBoss) {
    ItemRecord frame;
    frame.bounds = bounds;
    const UID uid = db.Create(cls, frame);
    AttachItem(db, uid, spreadLayer);
    return uid;
}

class CreateFrameCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    void Do() override {
        const auto* data = Data<CreateFrameCmdDataImpl>(IID_ICREATEFRAMECMDDATA);
        DocumentDatabase* db = data != nullptr ? AsDocument(data->spreadLayer.GetDataBase()) : nullptr;
        if (db == nullptr || db->GetClass(data->spreadLayer.GetUID()) != kSpreadLayerBoss || data->bounds.IsEmpty())
            return Fail();
        itemList_ = UIDList(UIDRef(db, NewFrame(*db, data->spreadLayer.GetUID(), data->bounds)));
    }
    PMString* CreateName() override { return new PMString("Create frame"); }
};

class PlaceFileCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    void Do() override {
        const auto* data = Data<PlaceFileCmdDataImpl>(IID_IPLACEFILECMDDATA);
        DocumentDatabase* db = data != nullptr ? AsDocument(data->spreadLayer.GetDataBase()) : nullptr;
        if (db == nullptr || data->bounds.IsEmpty() || data->file.empty()) return Fail();
        const UID target = data->spreadLayer.GetUID();
        const ClassID targetClass = db->GetClass(target);
        // A frame takes one content: only an empty one can take the file.
        const bool intoFrame = targetClass == kFrameItemBoss && ChildrenOf(*db, target).empty();
        if (targetClass != kSpreadLayerBoss && !intoFrame) return Fail();
        // A file that is there but cannot be drawn (a damaged picture) is
        // not placed, as an import refuses it; one not there (yet) is.
        if (!PlacedFileProblem(*db, data->file.GetPath(), data->contentIndex).empty()) return Fail();
        const UID frame = intoFrame ? target : NewFrame(*db, target, data->bounds);
        ItemRecord content;
        content.parent = frame;
        content.bounds = data->bounds;
        content.contentIndex = data->contentIndex;
        const UID contentUID = db->Create(kPlacedContentBoss, content);
        const UID link = db->Create(kLinkBoss, LinkRecord{contentUID, data->file.GetPath()});
        db->Edit<ItemRecord>(contentUID)->link = link;
        db->Edit<ItemRecord>(frame)->children.push_back(contentUID);
        db->EditRoot().links.push_back(link);
        itemList_ = UIDList(UIDRef(db, frame));
    }
    PMString* CreateName() override { return new PMString("Place"); }
};

class CreateTextFrameCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    void Do() override {
        const auto* data = Data<CreateTextFrameCmdDataImpl>(IID_ICREATETEXTFRAMECMDDATA);
        DocumentDatabase* db = data != nullptr ? AsDocument(data->spreadLayer.GetDataBase()) : nullptr;
        // An anchor would need an inline frame behind it, which this command
        // does not make.
        if (db == nullptr || db->GetClass(data->spreadLayer.GetUID()) != kSpreadLayerBoss || data->bounds.IsEmpty() ||
            data->text.find(kAnchorChar) != std::u16string::npos)
            return Fail();
        const UID frame = NewFrame(*db, data->spreadLayer.GetUID(), data->bounds, kTextFrameItemBoss);
        // The column fills the frame, as when a document file is read.
        ItemRecord column;
        column.parent = frame;
        column.bounds = data->bounds;
        const UID columnUID = db->Create(kTextColumnBoss, column);
        const UID story = db->Create(kStoryBoss, StoryRecord{data->text, {}, columnUID});
        db->Edit<ItemRecord>(columnUID)->story = story;
        db->Edit<ItemRecord>(frame)->children.push_back(columnUID);
        itemList_ = UIDList(UIDRef(db, frame));
    }
    PMString* CreateName() override { return new PMString("Create text frame"); }
};

class OverrideMasterItemsCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    void Do() override {
        DocumentDatabase* db = ListDb();
        if (db == nullptr || itemList_.IsEmpty()) return Fail();
        for (UID pageUID : itemList_) {
            const PageRecord* page = db->Get<PageRecord>(pageUID);
            if (page == nullptr) return Fail();
            const SpreadRecord* master = db->Get<SpreadRecord>(page->master);
            if (master == nullptr || page->masterPage >= static_cast<int32_t>(master->pages.size())) continue;
            const PMRect pageBox = page->bounds;
            const PMRect masterBox = db->Get<PageRecord>(master->pages[static_cast<size_t>(page->masterPage)])->bounds;
            std::vector<UID> items;
            ItemsOnPage(*db, page->master, page->masterPage, false, false, true, items);
            const auto& layers = db->Root().layers;
            const std::vector<UID> pageSpreadLayers = db->Get<SpreadRecord>(page->spread)->layers;
            for (UID item : items) {
                const std::vector<UID> hidden = db->Get<PageRecord>(pageUID)->overridden;
                if (std::find(hidden.begin(), hidden.end(), item) != hidden.end()) continue;
                const UID docLayer = db->Get<SpreadLayerRecord>(ParentOf(*db, item))->layer;
                const auto l = std::find(layers.begin(), layers.end(), docLayer) - layers.begin();
                const UID copy = CopyItemTree(*db, item, pageSpreadLayers[static_cast<size_t>(l)],
                                              pageBox.Left() - masterBox.Left(), pageBox.Top() - masterBox.Top());
                db->Edit<ItemRecord>(copy)->masterItem = item;
                db->Edit<PageRecord>(pageUID)->overridden.push_back(item);
            }
        }
    }
    PMString* CreateName() override { return new PMString("Override all master items"); }
};

class DuplicateSpreadItemsCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    // Copies every item of the first spread, with everything it holds, onto
    // the second spread: each copy on the spread layer of its original's
    // document layer, in front, at its original's place on the page of the
    // same position. The item list then names the copies in the originals'
    // order (layers back to front, items back to front).
    void Do() override {
        const auto* data = Data<SpreadPairDataImpl>(IID_ISPREADPAIRDATA);
        DocumentDatabase* db = data != nullptr ? AsDocument(data->first.GetDataBase()) : nullptr;
        if (db == nullptr || data->second.GetDataBase() != db || data->first.GetUID() == data->second.GetUID())
            return Fail();
        const SpreadRecord* from = db->Get<SpreadRecord>(data->first.GetUID());
        const SpreadRecord* to = db->Get<SpreadRecord>(data->second.GetUID());
        if (from == nullptr || to == nullptr || from->layers.size() != to->layers.size()) return Fail();
        // Read where they are, not copied: a record stays put while others
        // are added, and the copies change neither spread's record nor the
        // first spread's layers (they go onto the second spread's layers).
        const SpreadRecord& source = *from;
        const SpreadRecord& target = *to;
        UIDList copies(db);
        size_t items = 0;
        for (UID layer : source.layers) items += db->Get<SpreadLayerRecord>(layer)->children.size();
        copies.Reserve(static_cast<int32_t>(items));
        for (size_t l = 0; l < source.layers.size(); ++l) {
            const std::vector<UID>& children = db->Get<SpreadLayerRecord>(source.layers[l])->children;
            if (!children.empty()) db->ReserveIn(target.layers[l], OwnedList::kChildren, children.size());
            for (size_t i = 0; i < children.size(); ++i) {
                const PMMatrix shift = PageShift(*db, children[i], source, target);
                copies.Append(CopyItemTree(*db, children[i], target.layers[l], shift.tx, shift.ty));
            }
        }
        itemList_ = std::move(copies);
    }
    PMString* CreateName() override { return new PMString("Duplicate"); }
};

class DuplicateSpreadCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    // Copies the spread of the item list to the document's end as a page
    // duplication does: every page keeps its size and place, its master
    // spread, master page and overridden master items (its overriding copies
    // come along with the items), and every item, with everything it holds,
    // lands at its original's place on the same layer. The item list then
    // names the new spread.
    void Do() override {
        DocumentDatabase* db = ListDb();
        if (db == nullptr || itemList_.Length() != 1 || db->GetClass(itemList_.First()) != kSpreadBoss) return Fail();
        const SpreadRecord source = *db->Get<SpreadRecord>(itemList_.First());
        const auto pageCount = static_cast<int32_t>(source.pages.size());
        const UID spread = AppendSpread(*db, false, pageCount, db->Workspace().pageSize, "");
        const SpreadRecord& target = *db->Get<SpreadRecord>(spread);
        for (size_t p = 0; p < source.pages.size(); ++p) {
            PageRecord page = *db->Get<PageRecord>(source.pages[p]);
            page.spread = spread;
            *db->Edit<PageRecord>(target.pages[p]) = std::move(page);
        }
        for (size_t l = 0; l < source.layers.size() && l < target.layers.size(); ++l) {
            const std::vector<UID>& children = db->Get<SpreadLayerRecord>(source.layers[l])->children;
            for (size_t i = 0; i < children.size(); ++i) CopyItemTree(*db, children[i], target.layers[l], 0, 0);
        }
        itemList_ = UIDList(UIDRef(db, spread));
    }
    PMString* CreateName() override { return new PMString("Duplicate spread"); }
};

class ReplaceStoryTextCmd final : public LayoutCommand {
public:
    using LayoutCommand::LayoutCommand;
    void Do() override {
        const auto* data = Data<ReplaceStoryTextCmdDataImpl>(IID_IREPLACESTORYTEXTCMDDATA);
        DocumentDatabase* db = ListDb();
        if (data == nullptr || db == nullptr || itemList_.IsEmpty()) return Fail();
        const auto anchors = static_cast<size_t>(std::count(data->text.begin(), data->text.end(), kAnchorChar));
        for (UID column : itemList_) {
            const ItemRecord* record = db->GetClass(column) == kTextColumnBoss ? db->Get<ItemRecord>(column) : nullptr;
            const UID storyUID = record != nullptr ? record->story : kInvalidUID;
            const StoryRecord* story = db->Get<StoryRecord>(storyUID);
            // Each inline frame keeps its anchor: a text with more or fewer
            // would leave a frame without one, or an anchor without a frame.
            if (story == nullptr || story->inlines.size() != anchors) return Fail();
            db->Replace(storyUID, StoryRecord{data->text, story->inlines, story->column});
        }
    }
    PMString* CreateName() override { return new PMString("Replace text"); }
};

}  // namespace

void RegisterLayoutCommandImplementations(IImplementationRegistry& registry) {
    registry.Add(HostEntry<NewLayerCmd>(kNewLayerCmdImpl));
    registry.Add(HostEntry<MoveToLayerCmd>(kMoveToLayerCmdImpl));
    registry.Add(HostEntry<DeleteCmd>(kDeleteCmdImpl));
    registry.Add(HostEntry<SendBackwardCmd>(kSendBackwardCmdImpl));
    registry.Add(HostEntry<ApplyMasterCmd>(kApplyMasterCmdImpl));
    registry.Add(HostEntry<NewSpreadCmd>(kNewSpreadCmdImpl));
    registry.Add(HostEntry<MoveSpreadItemsToMasterCmd>(kMoveSpreadItemsToMasterCmdImpl));
    registry.Add(HostEntry<DeleteSpreadCmd>(kDeleteSpreadCmdImpl));
    registry.Add(HostEntry<SetItemStateCmd>(kSetItemStateCmdImpl));
    registry.Add(HostEntry<ApplyGraphicAttrCmd>(kApplyGraphicAttrCmdImpl));
    registry.Add(HostEntry<CreateFrameCmd>(kCreateFrameCmdImpl));
    registry.Add(HostEntry<PlaceFileCmd>(kPlaceFileCmdImpl));
    registry.Add(HostEntry<OverrideMasterItemsCmd>(kOverrideMasterItemsCmdImpl));
    registry.Add(HostEntry<CreateTextFrameCmd>(kCreateTextFrameCmdImpl));
    registry.Add(HostEntry<DuplicateSpreadItemsCmd>(kDuplicateSpreadItemsCmdImpl));
    registry.Add(HostEntry<ReplaceStoryTextCmd>(kReplaceStoryTextCmdImpl));
    registry.Add(HostEntry<DuplicateSpreadCmd>(kDuplicateSpreadCmdImpl));
}

}  // namespace host::doc
