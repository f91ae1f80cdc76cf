#include "page_pass/page_items.h"

#include <string>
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

// Whether the layer holding an item is visible, remembered for the last
// layer asked.
class LayerVisibility {
public:
    bool Holds(const UIDRef& item) {
        InterfacePtr<host::IHierarchy> hierarchy(item, host::IID_IHIERARCHY);
        if (!hierarchy) return false;
        const host::UID layer = hierarchy->GetLayerUID();
        if (!known_ || layer != layer_ || item.GetDataBase() != db_) {
            InterfacePtr<host::ISpreadLayer> spreadLayer(UIDRef(item.GetDataBase(), layer), host::IID_ISPREADLAYER);
            visible_ = spreadLayer && spreadLayer->IsVisible();
            layer_ = layer;
            db_ = item.GetDataBase();
            known_ = true;
        }
        return visible_;
    }

private:
    bool known_ = false;
    bool visible_ = false;
    host::UID layer_;
    host::IDataBase* db_ = nullptr;
};

// Walks `work` from its last entry to its first, keeping frames and text
// frames, replacing groups by their leaves (appended, not walked again) and
// dropping the rest; then sorts it back to front and moves it to `out`.
void KeepAndSort(UIDList& work, const UIDRef& documentPage, bool masterItems, UIDList* out, int32_t* count) {
    InterfacePtr<host::IMasterPageUtils> masterUtils;
    if (masterItems) masterUtils = Utils<host::IMasterPageUtils>(host::IID_IMASTERPAGEUTILS);
    host::IDataBase* db = work.GetDataBase();
    // A page's items lie on a few layers: each layer is asked once.
    LayerVisibility layers;
    for (int32_t i = work.Length() - 1; i >= 0; --i) {
        const UIDRef item(db, work.At(i));
        bool keep = layers.Holds(item);
        if (keep && masterItems) keep = masterUtils && masterUtils->IsMasterItemHidden(item, documentPage) == 0;
        if (keep) {
            const host::ClassID cls = db->GetClass(item.GetUID());
            if (cls == host::kFrameItemBoss || cls == host::kTextFrameItemBoss) continue;
            if (cls == host::kGroupItemBoss) CollectGroupLeaves(item, work);
        }
        work.Remove(i);
    }
    host::Arranger(&work).SortItemsBackToFront();
    if (out != nullptr) out->Append(work);
    if (count != nullptr) *count += work.Length();
    work.Clear();
}

// The rectangle of the page that owns the item, in its spread's coordinates;
// false when the item has no hierarchy or no page.
bool OwnerPageBox(const UIDRef& item, const host::IHierarchy* hierarchy, host::PMRect& box) {
    if (hierarchy == nullptr) return false;
    auto ownerUtils = Utils<host::IOwnerPageUtils>(host::IID_IOWNERPAGEUTILS);
    auto layoutUtils = Utils<host::ILayoutUtils>(host::IID_ILAYOUTUTILS);
    if (!ownerUtils || !layoutUtils) return false;
    const host::UID page = ownerUtils->GetOwnerPageUID(hierarchy);
    box = layoutUtils->GetPageBounds(UIDRef(item.GetDataBase(), page), host::PMMatrix{}, 1);
    return true;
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

}  // namespace

bool CollectPageItems(int32_t pageIndex, UIDList* items, int32_t* count) {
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
    InterfacePtr<host::IMasterPage> master(UIDRef(db, pages->GetNthPageUID(pageIndex)), host::IID_IMASTERPAGE);
    if (!master) return false;
    int32_t spreadIndex = -1;
    int32_t pageInSpread = 0;
    host::ISpread* found = nullptr;
    if (!FindItemPosition(document.get(), pageIndex, spreadIndex, pageInSpread, &found)) return false;
    InterfacePtr<host::ISpread> spread(found);
    if (!spread) return false;
    const UIDRef documentPage(db, spread->GetNthPageUID(pageInSpread));

    static std::vector<host::UID> workRoom;  // page after page, one room
    BorrowedUIDList borrowedWork(db, workRoom);
    UIDList& work = borrowedWork.list();
    InterfacePtr<host::ISpread> masterSpread(UIDRef(db, master->GetMasterSpreadUID()), host::IID_ISPREAD);
    if (masterSpread) {
        masterSpread->GetItemsOnPage(master->GetMasterPageIndex(), &work, false, false, true);
        KeepAndSort(work, documentPage, true, items, count);
    }
    spread->GetItemsOnPage(pageInSpread, &work, false, false, true);
    KeepAndSort(work, documentPage, false, items, count);
    return true;
}

host::PMRect GetBleedOverhang(const UIDRef& item) {
    host::PMRect bleed;
    host::PMRect paper;
    GetOverhangs(item, bleed, paper);
    return bleed;
}

host::PMRect GetPaperOverhang(const UIDRef& item) {
    host::PMRect bleed;
    host::PMRect paper;
    GetOverhangs(item, bleed, paper);
    return paper;
}

void GetOverhangs(const UIDRef& item, host::PMRect& bleed, host::PMRect& paper) {
    GetOverhangs(item, GetItemBoundsInSpread(item), bleed, paper);
}

void GetOverhangs(const UIDRef& item, const host::PMRect& bounds, host::PMRect& bleed, host::PMRect& paper) {
    InterfacePtr<host::IHierarchy> hierarchy(item, host::IID_IHIERARCHY);
    GetOverhangs(item, hierarchy.get(), bounds, bleed, paper);
}

void GetOverhangs(const UIDRef& item, const host::IHierarchy* hierarchy, const host::PMRect& bounds,
                  host::PMRect& bleed, host::PMRect& paper) {
    bleed = host::PMRect();
    paper = host::PMRect();
    host::PMRect page;
    if (!OwnerPageBox(item, hierarchy, page)) return;
    // Each bleed widens its own side: the bleeds of a job may differ per side.
    const ExportOptions& o = JobExportOptions();
    host::PMRect box = page;
    box.Expand(FixedToPoints(o.bleedLeft), FixedToPoints(o.bleedTop), FixedToPoints(o.bleedRight),
               FixedToPoints(o.bleedBottom));
    bleed = Overhang(box, bounds);
    const DriverJob& job = Job();
    box = page;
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
