#include "page_pass/page_items.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "common/export_settings.h"
#include "common/page_item_helpers.h"
#include "common/text_conversion.h"
#include "host/arranger.h"
#include "host/document.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/layer.h"
#include "host/link_manager.h"
#include "host/page_item.h"
#include "host/page_item_utils.h"
#include "host/page_list.h"
#include "host/script_args.h"
#include "host/session.h"
#include "host/spread.h"
#include "job/driver_job.h"
#include "page_pass/document_queries.h"

namespace vespren {
namespace {

using host::InterfacePtr;
using host::UIDList;
using host::UIDRef;

// Comparisons of page geometry allow this much.
constexpr double kTolerance = 1e-8;

template <class T>
InterfacePtr<T> Utils(host::PMIID iid) {
    return InterfacePtr<T>(static_cast<T*>(host::UtilsBoss::QueryUtils(iid)));
}

// Whether the host prints the items of a spread layer: a hidden layer, one
// set not to print and a guide layer all draw nothing into an export.
bool Prints(const host::ISpreadLayer* layer) {
    return layer != nullptr && layer->IsVisible() && layer->IsPrintable() && !layer->IsGuideLayer();
}

// Whether the layer holding an item prints, remembered for the last layer
// asked.
class LayerPrinting {
public:
    bool Holds(const UIDRef& item, const host::IHierarchy* hierarchy) {
        if (hierarchy == nullptr) return false;
        const host::UID layer = hierarchy->GetLayerUID();
        if (!known_ || layer != layer_ || item.GetDataBase() != db_) {
            InterfacePtr<host::ISpreadLayer> spreadLayer(UIDRef(item.GetDataBase(), layer), host::IID_ISPREADLAYER);
            prints_ = Prints(spreadLayer.get());
            layer_ = layer;
            db_ = item.GetDataBase();
            known_ = true;
        }
        return prints_;
    }

private:
    bool known_ = false;
    bool prints_ = false;
    host::UID layer_;
    host::IDataBase* db_ = nullptr;
};

// A spread walk that skips the layers that do not print.
class PrintingLayersOnly final : public host::LayerMask {
public:
    int32_t IsMasked(const host::ISpreadLayer* layer) override { return Prints(layer) ? 0 : 1; }
};

// A spread walk that appends every item it meets.
class AppendEveryItem final : public host::ItemManipulator {
public:
    explicit AppendEveryItem(UIDList& list) : list_(list) {}
    int32_t Manipulate(const UIDRef& item) override {
        list_.Append(item.GetUID());
        return 1;
    }

private:
    UIDList& list_;
};

// Whether bounds reach into an area by more than an edge. A line drawn as a
// frame without height (or width) reaches in when it lies inside; an item
// that only touches the area's edge does not, so a page never collects the
// neighbour that merely abuts it.
bool ReachesInto(const host::PMRect& bounds, const host::PMRect& area) {
    return bounds.Left() < area.Right() && bounds.Right() > area.Left() && bounds.Top() < area.Bottom() &&
           bounds.Bottom() > area.Top();
}

// The page box widened by the job's bleeds, each on its own side: the area
// an element file of the page shows.
host::PMRect OutputArea(const host::PMRect& page) {
    const ExportOptions& o = JobExportOptions();
    host::PMRect area = page;
    area.Expand(FixedToPoints(o.bleedLeft), FixedToPoints(o.bleedTop), FixedToPoints(o.bleedRight),
                FixedToPoints(o.bleedBottom));
    return area;
}

using CollectedBounds = std::vector<PageBoxes::ItemBounds>;

// Drops the entries of `work` from `first` on that do not reach into `area`;
// the bounds of those kept go to `kept`.
void DropOutside(UIDList& work, int32_t first, const host::PMRect& area, CollectedBounds& kept) {
    host::IDataBase* db = work.GetDataBase();
    for (int32_t i = work.Length() - 1; i >= first; --i) {
        const host::PMRect bounds = GetItemBoundsInSpread(UIDRef(db, work.At(i)));
        if (ReachesInto(bounds, area))
            kept.push_back({work.At(i), bounds});
        else
            work.Remove(i);
    }
}

// Walks `work` from its last entry to its first, keeping frames and text
// frames on printing layers that reach into `area`, replacing groups by
// their leaves that reach into it (appended, not walked again) and dropping
// the rest; then sorts it back to front and moves it to `out`. The bounds of
// the items kept go to `kept`. `layersPrint`: `work` came from a walk of
// the printing layers only, so each item's layer is known to print.
void KeepAndSort(UIDList& work, const UIDRef& documentPage, bool masterItems, bool layersPrint,
                 const host::PMRect& area, UIDList* out, int32_t* count, CollectedBounds& kept) {
    InterfacePtr<host::IMasterPageUtils> masterUtils;
    if (masterItems) masterUtils = Utils<host::IMasterPageUtils>(host::IID_IMASTERPAGEUTILS);
    host::IDataBase* db = work.GetDataBase();
    // A page's items lie on a few layers: each layer is asked once.
    LayerPrinting layers;
    for (int32_t i = work.Length() - 1; i >= 0; --i) {
        const UIDRef item(db, work.At(i));
        // One hierarchy serves the layer and the bounds.
        const InterfacePtr<host::IHierarchy> hierarchy(item, host::IID_IHIERARCHY);
        host::PMRect bounds;
        const bool prints = layersPrint ? static_cast<bool>(hierarchy) : layers.Holds(item, hierarchy.get());
        bool keep = prints && ReachesInto(bounds = GetItemBoundsInSpread(item, hierarchy.get()), area);
        if (keep && masterItems) keep = masterUtils && masterUtils->IsMasterItemHidden(item, documentPage) == 0;
        if (keep) {
            const host::ClassID cls = db->GetClass(item.GetUID());
            if (cls == host::kFrameItemBoss || cls == host::kTextFrameItemBoss) {
                kept.push_back({item.GetUID(), bounds});
                continue;
            }
            if (cls == host::kGroupItemBoss) {
                const int32_t leaves = work.Length();
                CollectGroupLeaves(item, work);
                DropOutside(work, leaves, area, kept);
            }
        }
        work.Remove(i);
    }
    // Whatever order a walk hands the items in, the host's sort is what puts
    // them back to front.
    host::Arranger(&work).SortItemsBackToFront();
    if (out != nullptr) out->Append(work);
    if (count != nullptr) *count += work.Length();
    work.Clear();
}

// The rectangle of a page in its spread's coordinates.
host::PMRect PageBox(const UIDRef& page) {
    auto layoutUtils = Utils<host::ILayoutUtils>(host::IID_ILAYOUTUTILS);
    return layoutUtils ? layoutUtils->GetPageBounds(page, host::PMMatrix{}, 1) : host::PMRect();
}

host::PMRect Overhang(const host::PMRect& box, const host::PMRect& bounds) {
    host::PMRect overhang;
    if (box.Top() - bounds.Top() > kTolerance) overhang.Top(box.Top() - bounds.Top());
    if (box.Left() - bounds.Left() > kTolerance) overhang.Left(box.Left() - bounds.Left());
    if (bounds.Right() - box.Right() > kTolerance) overhang.Right(bounds.Right() - box.Right());
    if (bounds.Bottom() - box.Bottom() > kTolerance) overhang.Bottom(bounds.Bottom() - box.Bottom());
    return overhang;
}

// The child's first link and its resource, through the document's link manager.
InterfacePtr<host::ILinkResource> FirstChildLinkResource(const UIDRef& item, bool* hasHierarchy) {
    InterfacePtr<host::IHierarchy> hierarchy(item, host::IID_IHIERARCHY);
    if (hasHierarchy != nullptr) *hasHierarchy = static_cast<bool>(hierarchy);
    if (!hierarchy || hierarchy->GetChildCount() == 0) return {};
    host::IDataBase* db = item.GetDataBase();
    const host::UID child = hierarchy->GetChildUID(0);
    InterfacePtr<host::ILinkManager> manager(UIDRef(db, db->GetRootUID()), host::IID_ILINKMANAGER);
    if (!manager) return {};
    UIDList links(db);
    manager->QueryLinksByObjectUID(child, &links);
    if (links.IsEmpty()) return {};
    InterfacePtr<host::ILink> link(links.GetRef(0), host::IID_ILINK);
    if (!link) return {};
    return InterfacePtr<host::ILinkResource>(manager->QueryResourceByUID(link->GetResource()));
}

// The bleed and paper overhangs of the item against its own page.
std::pair<host::PMRect, host::PMRect> OwnPageOverhangs(const UIDRef& item) {
    std::pair<host::PMRect, host::PMRect> overhangs;
    InterfacePtr<host::IHierarchy> hierarchy(item, host::IID_IHIERARCHY);
    host::PMRect page;
    if (GetOwnerPageBox(item, hierarchy.get(), page))
        GetOverhangs(page, GetItemBoundsInSpread(item, hierarchy.get()), overhangs.first, overhangs.second);
    return overhangs;
}

}  // namespace

host::PMRect PageBoxes::For(const UIDRef& item, const host::IHierarchy* hierarchy) const {
    if (hierarchy != nullptr) {
        const host::UID itemSpread = hierarchy->GetSpreadUID();
        if (itemSpread == spread) return page;
        if (masterSpread.IsValid() && itemSpread == masterSpread) return masterPage;
    }
    host::PMRect box;
    GetOwnerPageBox(item, hierarchy, box);
    return box;
}

void PageBoxes::Reset() {
    std::vector<ItemBounds> room;
    room.swap(collected);
    room.clear();
    *this = PageBoxes{};
    collected.swap(room);
}

const host::PMRect* PageBoxes::CollectedBounds(const UIDRef& item) const {
    if (item.GetDataBase() != collectedFrom || collectedFrom == nullptr) return nullptr;
    const auto at = std::lower_bound(collected.begin(), collected.end(), item.GetUID(),
                                     [](const ItemBounds& e, host::UID uid) { return e.uid < uid; });
    return at != collected.end() && at->uid == item.GetUID() ? &at->bounds : nullptr;
}

bool GetOwnerPageBox(const UIDRef& item, const host::IHierarchy* hierarchy, host::PMRect& box) {
    if (hierarchy == nullptr) return false;
    auto ownerUtils = Utils<host::IOwnerPageUtils>(host::IID_IOWNERPAGEUTILS);
    if (!ownerUtils) return false;
    const host::UID page = ownerUtils->GetOwnerPageUID(hierarchy);
    if (!page.IsValid()) return false;
    box = PageBox(UIDRef(item.GetDataBase(), page));
    return true;
}

bool CollectPageItems(int32_t pageIndex, UIDList* items, int32_t* count, PageBoxes* boxes) {
    if (boxes != nullptr) boxes->Reset();
    InterfacePtr<host::IDocument> document(QueryJobDocument());
    if (!document) return false;
    host::IDataBase* db = static_cast<host::IDataBase*>(Job().documentRef.database);
    // A list of the same database keeps its room from page to page.
    if (items != nullptr) {
        if (items->GetDataBase() == db)
            items->Clear();
        else
            *items = UIDList(db);
    }
    if (count != nullptr) *count = 0;

    InterfacePtr<host::IPageList> pages(document.get(), host::IID_IPAGELIST);
    if (!pages) return false;
    const host::UID pageUID = pages->GetNthPageUID(pageIndex);
    InterfacePtr<host::IMasterPage> master(UIDRef(db, pageUID), host::IID_IMASTERPAGE);
    if (!master) return false;
    // The page's parent names its spread; only a page its parent does not
    // list sends the look-up through the document's spreads.
    int32_t pageInSpread = 0;
    InterfacePtr<host::ISpread> spread(QueryParentSpread(db, pageUID, pageInSpread));
    if (!spread) {
        int32_t spreadIndex = -1;
        host::ISpread* found = nullptr;
        if (!FindItemPosition(document.get(), pageIndex, spreadIndex, pageInSpread, &found)) return false;
        spread = InterfacePtr<host::ISpread>(found);
    }
    if (!spread) return false;
    const UIDRef documentPage(db, spread->GetNthPageUID(pageInSpread));
    PageBoxes ownBoxes;
    PageBoxes& pageBoxes = boxes != nullptr ? *boxes : ownBoxes;
    CollectedBounds& kept = pageBoxes.collected;
    pageBoxes.spread = host::GetUID(spread.get());
    pageBoxes.page = PageBox(documentPage);

    static std::vector<host::UID> workRoom;  // page after page, one room
    BorrowedUIDList borrowedWork(db, workRoom);
    UIDList& work = borrowedWork.list();
    InterfacePtr<host::ISpread> masterSpread(UIDRef(db, master->GetMasterSpreadUID()), host::IID_ISPREAD);
    if (masterSpread) {
        // The host lends a page every item of its master spread's pages
        // (not its pasteboard) that reaches into the place of the page's own
        // master page: a background across a facing master spread prints on
        // both pages.
        const int32_t masterPageIndex = master->GetMasterPageIndex();
        pageBoxes.masterSpread = master->GetMasterSpreadUID();
        pageBoxes.masterPage = PageBox(UIDRef(db, masterSpread->GetNthPageUID(masterPageIndex)));
        for (int32_t p = 0; p < masterSpread->GetNumPages(); ++p)
            masterSpread->GetItemsOnPage(p, &work, false, false, true);
        KeepAndSort(work, documentPage, true, false, OutputArea(pageBoxes.masterPage), items, count, kept);
    }
    // Of its own spread, whatever the page's export shows: an item that
    // spans both pages of a spread, or lies only in the bleed, prints here too.
    PrintingLayersOnly printing;
    AppendEveryItem append(work);
    spread->WalkItems(append, printing);
    KeepAndSort(work, documentPage, false, true, OutputArea(pageBoxes.page), items, count, kept);
    std::sort(kept.begin(), kept.end(),
              [](const PageBoxes::ItemBounds& a, const PageBoxes::ItemBounds& b) { return a.uid < b.uid; });
    pageBoxes.collectedFrom = db;
    return true;
}

host::PMRect GetBleedOverhang(const UIDRef& item) { return OwnPageOverhangs(item).first; }

host::PMRect GetPaperOverhang(const UIDRef& item) { return OwnPageOverhangs(item).second; }

void GetOverhangs(const host::PMRect& page, const host::PMRect& bounds, host::PMRect& bleed, host::PMRect& paper) {
    // Each bleed widens its own side: the bleeds of a job may differ per side.
    bleed = Overhang(OutputArea(page), bounds);
    const DriverJob& job = Job();
    host::PMRect box = page;
    box.Inset((FixedToPoints(job.paperWidth) - box.Width()) * -0.5,
              (FixedToPoints(job.paperHeight) - box.Height()) * -0.5);
    paper = Overhang(box, bounds);
}

int32_t GetItemPage(const UIDRef& item, const host::IHierarchy* itemHierarchy) {
    UIDRef current = item;
    if (auto anchors = Utils<host::IAnchorOwnerUtils>(host::IID_IANCHOROWNERUTILS)) {
        UIDRef owner;
        // Bounded: a broken owner chain must not hold the pass for ever.
        for (int32_t depth = 0; depth < 64 && anchors->GetOwner(current, &owner) == 1 && !owner.IsNil(); ++depth)
            current = owner;
    }
    host::IDataBase* db = current.GetDataBase();
    if (db == nullptr) return -1;
    InterfacePtr<host::IPageList> pages(UIDRef(db, db->GetRootUID()), host::IID_IPAGELIST);
    // The item's own hierarchy serves unless an anchor led elsewhere.
    InterfacePtr<host::IHierarchy> ownerHierarchy;
    const host::IHierarchy* hierarchy = itemHierarchy;
    if (current != item) {
        ownerHierarchy = InterfacePtr<host::IHierarchy>(current, host::IID_IHIERARCHY);
        hierarchy = ownerHierarchy.get();
    }
    auto ownerUtils = Utils<host::IOwnerPageUtils>(host::IID_IOWNERPAGEUTILS);
    if (!pages || hierarchy == nullptr || !ownerUtils) return -1;
    return pages->GetPageIndex(ownerUtils->GetOwnerPageUID(hierarchy));
}

int32_t GetPlacedContentIndex(const UIDRef& item, const host::IHierarchy* hierarchy) {
    host::IDataBase* db = item.GetDataBase();
    if (db == nullptr) return 0;
    UIDRef content;
    const host::ClassID cls = db->GetClass(item.GetUID());
    if (cls == host::kPlacedContentBoss) {
        content = item;
    } else if (cls == host::kFrameItemBoss) {
        if (hierarchy == nullptr || hierarchy->GetChildCount() != 1) return 0;
        const host::UID child = hierarchy->GetChildUID(0);
        if (db->GetClass(child) != host::kPlacedContentBoss) return 0;
        content = UIDRef(db, child);
    } else {
        return 0;
    }
    InterfacePtr<host::IPlacedContent> placed(content, host::IID_IPLACEDCONTENT);
    return placed ? placed->GetContentIndex() : 0;
}

int32_t GetItemLinkName(const UIDRef& item, uint8_t* name) {
    if (name != nullptr) name[0] = 0;
    bool hasHierarchy = false;
    InterfacePtr<host::ILinkResource> resource = FirstChildLinkResource(item, &hasHierarchy);
    if (!hasHierarchy) return 1;
    if (!resource) return 0;
    const host::PMString text = resource->GetName(0);
    if (text.empty()) return 1;
    if (name != nullptr) PMStringToPString(text, name, 256);
    return 0;
}

bool GetItemLinkPath(const UIDRef& item, std::string& path) {
    InterfacePtr<host::ILinkResource> resource = FirstChildLinkResource(item, nullptr);
    if (!resource) return false;
    path = resource->GetName(1).GetUTF8String();
    return !path.empty();
}

}  // namespace vespren
