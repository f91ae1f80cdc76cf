#include "common/page_item_helpers.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "host/document.h"
#include "host/geometry.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/layer.h"
#include "host/page_item.h"
#include "host/page_item_utils.h"
#include "host/page_list.h"
#include "host/script_args.h"
#include "host/session.h"
#include "host/spread.h"
#include "host/text_model.h"

namespace {

using host::InterfacePtr;
using host::UIDList;
using host::UIDRef;

InterfacePtr<host::IPageItemTypeUtils> TypeUtils() {
    return InterfacePtr<host::IPageItemTypeUtils>(
        static_cast<host::IPageItemTypeUtils*>(host::UtilsBoss::QueryUtils(host::IID_IPAGEITEMTYPEUTILS)));
}

// The inline frames of a descendant's text, in text order: each owned item,
// then the tree of the frame it anchors.
void AppendOwnedItems(const UIDRef& descendant, UIDList& list) {
    InterfacePtr<host::ITextColumn> column(descendant, host::IID_ITEXTCOLUMN);
    if (!column) return;
    InterfacePtr<host::ITextModel> model(column->QueryTextModel());
    if (!model) return;
    InterfacePtr<host::IOwnedItemStrand> strand(
        static_cast<host::IOwnedItemStrand*>(model->QueryStrand(host::kOwnedItemStrand, host::IID_IOWNEDITEMSTRAND)));
    if (!strand) return;
    std::vector<host::OwnedItem> owned;
    strand->CollectOwnedItems(0, model->TotalLength(), &owned);
    host::IDataBase* db = descendant.GetDataBase();
    for (const host::OwnedItem& item : owned) {
        AppendRefToList(list, UIDRef(db, item.uid));
        InterfacePtr<host::IInlineObject> inlineObject(UIDRef(db, item.uid), host::IID_IINLINEOBJECT);
        if (!inlineObject) continue;
        InterfacePtr<host::IHierarchy> hierarchy(inlineObject.get(), host::IID_IHIERARCHY);
        if (!hierarchy || hierarchy->GetChildCount() == 0) continue;
        CollectItemTree(UIDRef(db, hierarchy->GetChildUID(0)), list);
    }
}

// The column of a text frame, its parents up to the top, then the frame.
void AppendTextFrameChain(const UIDRef& item, UIDList& list) {
    InterfacePtr<host::ITextFrameOwner> owner(item, host::IID_ITEXTFRAMEOWNER);
    if (owner) {
        InterfacePtr<host::IPMUnknown> frameObject(owner->QueryFrameObject());
        InterfacePtr<host::IFrameObject> frame(frameObject.get(), host::IID_IFRAMEOBJECT);
        InterfacePtr<host::IHierarchy> node(frame ? frame->QueryHierarchy() : nullptr);
        while (node) {
            AppendRefToList(list, UIDRef(item.GetDataBase(), host::GetUID(node.get())));
            node = InterfacePtr<host::IHierarchy>(node->QueryParent());
        }
    }
    AppendRefToList(list, item);
}

// `descendants`: the item's drawable descendants, itself first.
void AppendDescendantTrees(const UIDList& descendants, UIDList& list) {
    for (int32_t i = 0; i < descendants.Length(); ++i) {
        AppendOwnedItems(descendants.GetRef(i), list);
        AppendRefToList(list, descendants.GetRef(i));
    }
}

// Appends each of `items` that the list does not hold yet. A layer's
// descendants run to many thousands, so past a handful the list's UIDs are
// looked up in a set rather than scanned; a list without a database keeps
// the scan, as its first append replaces what it held.
void AppendUnlisted(const UIDList& items, UIDList& list) {
    constexpr int32_t kScanned = 32;
    if (list.GetDataBase() == nullptr || list.Length() + items.Length() <= kScanned) {
        for (int32_t i = 0; i < items.Length(); ++i)
            if (!list.Contains(items.At(i))) AppendRefToList(list, items.GetRef(i));
        return;
    }
    std::unordered_set<uint32_t> listed;
    listed.reserve(static_cast<size_t>(list.Length() + items.Length()));
    for (host::UID uid : list) listed.insert(uid.Get());
    for (host::UID uid : items)
        if (listed.insert(uid.Get()).second) list.Append(uid);
}

}  // namespace

void CollectGroupLeaves(const UIDRef& item, UIDList& list) { CollectGroupLeavesOf(item, list, GroupLeafClasses()); }

void CollectGroupLeavesOf(const UIDRef& item, UIDList& list, std::span<const host::ClassID> leafClasses) {
    InterfacePtr<host::IHierarchy> hierarchy(item, host::IID_IHIERARCHY);
    if (!hierarchy) return;
    host::IDataBase* db = item.GetDataBase();
    // The count is read again after each child: collecting may change it.
    for (int32_t i = 0; i < hierarchy->GetChildCount(); ++i) {
        const host::UID child = hierarchy->GetChildUID(i);
        const host::ClassID cls = db->GetClass(child);
        if (cls == host::kGroupItemBoss)
            CollectGroupLeavesOf(UIDRef(db, child), list, leafClasses);
        else if (std::find(leafClasses.begin(), leafClasses.end(), cls) != leafClasses.end())
            AppendRefToList(list, UIDRef(db, child));
    }
}

void CollectItemTree(const UIDRef& item, UIDList& list) {
    InterfacePtr<host::IPageItemTypeUtils> utils = TypeUtils();
    InterfacePtr<host::IHierarchy> hierarchy(item, host::IID_IHIERARCHY);
    if (utils && utils->IsGroup(item)) {
        if (!hierarchy) return;
        for (int32_t i = 0; i < hierarchy->GetChildCount(); ++i)
            CollectItemTree(UIDRef(item.GetDataBase(), hierarchy->GetChildUID(i)), list);
        AppendRefToList(list, item);
        return;
    }
    if (hierarchy) {
        UIDList descendants(item.GetDataBase());
        hierarchy->GetDescendents(&descendants, host::IID_IDRAWABLEITEM, 0);
        AppendDescendantTrees(descendants, list);
    } else
        AppendRefToList(list, item);
    if (utils && utils->IsTextFrame(item)) AppendTextFrameChain(item, list);
}

void CollectDescendants(const UIDRef& item, UIDList& list) {
    InterfacePtr<host::IHierarchy> hierarchy(item, host::IID_IHIERARCHY);
    if (!hierarchy) {
        AppendRefToList(list, item);
        return;
    }
    // Never re-entered: the trees below walk their own lists.
    static std::vector<host::UID> room;
    BorrowedUIDList borrowed(item.GetDataBase(), room);
    UIDList& descendants = borrowed.list();
    hierarchy->GetDescendents(&descendants, host::IID_IDRAWABLEITEM);
    AppendUnlisted(descendants, list);
    // The same walk gives the trees: the hierarchy is read once.
    AppendDescendantTrees(descendants, list);
    InterfacePtr<host::IPageItemTypeUtils> utils = TypeUtils();
    if (utils && utils->IsTextFrame(item)) AppendTextFrameChain(item, list);
}

void CollectDescendantsOnce(const UIDList& items, int32_t first, int32_t last, UIDList& list) {
    // Never re-entered: CollectDescendants does not come back here.
    static std::vector<host::UID> room;
    BorrowedUIDList borrowed(items.GetDataBase(), room);
    UIDList& tree = borrowed.list();
    // A set, not a scan of the list, once the list is long: an element or a
    // run may hold a large page's items. Most elements are one frame and its
    // content, which a scan checks quicker than a set is made.
    constexpr int32_t kScanned = 32;
    std::unordered_set<uint32_t> listed;
    bool hashed = false;
    const auto unlisted = [&](host::UID uid) {
        if (!hashed && list.Length() >= kScanned) {
            for (host::UID held : list) listed.insert(held.Get());
            hashed = true;
        }
        return hashed ? listed.insert(uid.Get()).second : !list.Contains(uid);
    };
    for (int32_t i = first; i <= last; ++i) {
        tree.Clear();
        CollectDescendants(items.GetRef(i), tree);
        for (host::UID uid : tree)
            if (unlisted(uid)) AppendRefToList(list, UIDRef(items.GetDataBase(), uid));
    }
}

bool AppendRefToList(UIDList& list, const UIDRef& item) {
    if (list.GetDataBase() == nullptr)
        list = UIDList(item);
    else
        list.Append(item.GetUID());
    return true;
}

UIDRef GetListRef(const UIDList& list, int32_t index) { return list.GetRef(index); }

host::PMRect GetItemBoundsInSpread(const UIDRef& item) {
    InterfacePtr<host::IHierarchy> hierarchy(item, host::IID_IHIERARCHY);
    return GetItemBoundsInSpread(item, hierarchy.get());
}

host::PMRect GetItemBoundsInSpread(const UIDRef& item, const host::IHierarchy* hierarchy) {
    host::PMRect bounds;
    if (hierarchy == nullptr) return bounds;
    InterfacePtr<host::ISpreadLayer> layer(UIDRef(item.GetDataBase(), hierarchy->GetLayerUID()), host::IID_ISPREADLAYER);
    InterfacePtr<host::IGeometry> geometry(item, host::IID_IGEOMETRY);
    if (!layer || !geometry) return bounds;
    // The matrix names its ancestor by its object, any of whose interfaces
    // serves: the layer's own is at hand, and a page asks this of every item.
    host::PMMatrix toLayer;
    host::InnerToArbitraryParentMatrix(&toLayer, geometry.get(), layer.get());
    return geometry->GetBoundingBox(toLayer);
}

namespace {

// True unless the swatch is "None", which paints nothing; a swatch the
// document cannot name counts as painting, so no stroke is overlooked.
bool SwatchPaints(host::IDataBase* db, host::UID swatch) {
    if (swatch == host::kInvalidUID || db == nullptr) return false;
    InterfacePtr<host::IDocument> document(UIDRef(db, db->GetRootUID()), host::IID_IDOCUMENT);
    if (!document) return true;
    InterfacePtr<host::ISwatchList> swatches(document->GetDocWorkSpace(), host::IID_ISWATCHLIST);
    return !swatches || !(swatches->GetSwatchName(swatch) == host::PMString("None"));
}

}  // namespace

host::PMRect GetItemPaintedBoundsInSpread(const UIDRef& item) {
    InterfacePtr<host::IHierarchy> hierarchy(item, host::IID_IHIERARCHY);
    return GetItemPaintedBoundsInSpread(item, hierarchy.get());
}

host::PMRect GetItemPaintedBoundsInSpread(const UIDRef& item, const host::IHierarchy* hierarchy) {
    InterfacePtr<host::IGraphicStyle> style(item, host::IID_IGRAPHICSTYLE);
    const double weight = style ? style->GetStrokeWeight() : 0;
    if (!(weight > 0) || !SwatchPaints(item.GetDataBase(), style->GetStrokeSwatch()))
        return GetItemBoundsInSpread(item, hierarchy);
    if (hierarchy == nullptr) return {};
    InterfacePtr<host::ISpreadLayer> layer(UIDRef(item.GetDataBase(), hierarchy->GetLayerUID()), host::IID_ISPREADLAYER);
    InterfacePtr<host::IGeometry> geometry(item, host::IID_IGEOMETRY);
    if (!layer || !geometry) return {};
    // The stroke is centred on the path and drawn in the item's own space,
    // so half its weight lies outside the path there, turned and scaled
    // with the item.
    const host::PMRect path = geometry->GetPathBoundingBox();
    const double half = weight / 2;
    const host::PMRect painted(path.Left() - half, path.Top() - half, path.Right() + half, path.Bottom() + half);
    host::PMMatrix toLayer;
    host::InnerToArbitraryParentMatrix(&toLayer, geometry.get(), layer.get());
    return toLayer.TransformBox(painted);
}

host::ISpread* QueryParentSpread(host::IDataBase* db, host::UID page, int32_t& pageInSpread) {
    InterfacePtr<host::IHierarchy> pageHierarchy(UIDRef(db, page), host::IID_IHIERARCHY);
    if (!pageHierarchy) return nullptr;
    InterfacePtr<host::ISpread> spread(UIDRef(db, pageHierarchy->GetParentUID()), host::IID_ISPREAD);
    const int32_t p = spread ? spread->GetPageIndex(page) : -1;
    if (p < 0 || p >= spread->GetNumPages()) return nullptr;
    pageInSpread = p;
    return spread.forget();
}

bool FindItemPosition(const host::IDocument* document, int32_t pageIndex, int32_t& spreadIndex, int32_t& pageInSpread) {
    return FindItemPosition(document, pageIndex, spreadIndex, pageInSpread, nullptr);
}

bool FindItemPosition(const host::IDocument* document, int32_t pageIndex, int32_t& spreadIndex, int32_t& pageInSpread,
                      host::ISpread** spreadFound) {
    spreadIndex = -1;
    // The spread goes to the caller only with a position: it asks for it next.
    const auto found = [&](int32_t s, int32_t p, InterfacePtr<host::ISpread>& spread) {
        spreadIndex = s;
        pageInSpread = p;
        if (spreadFound != nullptr) *spreadFound = spread.forget();
        return true;
    };
    const host::IPMUnknown* object = document;
    InterfacePtr<host::IPageList> pages(object, host::IID_IPAGELIST);
    InterfacePtr<host::ISpreadList> spreads(object, host::IID_ISPREADLIST);
    if (!pages || !spreads) return false;
    const host::UID page = pages->GetNthPageUID(pageIndex);
    host::IDataBase* db = host::GetDataBase(object);
    // A page's parent is its spread: asking it costs no walk over the whole
    // document, which a long merged document would pay for every page.
    int32_t p = -1;
    if (InterfacePtr<host::ISpread> spread{QueryParentSpread(db, page, p)}) {
        const int32_t s = spreads->GetSpreadIndex(host::GetUID(spread.get()));
        if (s >= 0) return found(s, p, spread);
    }
    for (int32_t s = 0; s < spreads->GetSpreadCount(); ++s) {
        InterfacePtr<host::ISpread> spread(UIDRef(db, spreads->GetNthSpreadUID(s)), host::IID_ISPREAD);
        if (!spread) return false;
        // Positions run from 0 to below the count: never one page too many.
        for (int32_t p = 0; p < spread->GetNumPages(); ++p)
            if (spread->GetNthPageUID(p) == page) return found(s, p, spread);
    }
    return false;
}
