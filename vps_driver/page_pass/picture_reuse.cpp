#include "page_pass/picture_reuse.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "common/export_settings.h"
#include "common/page_item_helpers.h"
#include "host/geometry.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/page_item.h"
#include "host/pm_matrix.h"
#include "host/session.h"
#include "job/driver_job.h"
#include "job/job_tables.h"
#include "messages/outbound_messages.h"
#include "page_pass/element_export.h"
#include "page_pass/page_items.h"

namespace vespren {
namespace {

using host::InterfacePtr;
using host::UIDRef;

constexpr double kTolerance = 1e-8;

struct PendingPicture {
    int32_t itemIndex;
    int32_t elementIndex;
};
std::vector<PendingPicture> gPending;

bool Near(double a, double b) { return std::fabs(a - b) < kTolerance; }

// Scales, rotation and skew, always in this order.
using TransformValues = double[4];

bool SameTransform(const TransformValues& a, const TransformValues& b) {
    for (int i = 0; i < 4; ++i)
        if (!Near(a[i], b[i])) return false;
    return true;
}

bool ReadTransform(const UIDRef& item, TransformValues& values) {
    InterfacePtr<host::ITransformValues> transform(item, host::IID_ITRANSFORMVALUES);
    if (!transform) return false;
    values[0] = transform->GetScaleX();
    values[1] = transform->GetScaleY();
    values[2] = transform->GetRotationAngle();
    values[3] = transform->GetSkewAngle();
    return true;
}

// Page index modulo the template's page count; the remainder keeps the sign
// of the index, so an item on no page stays -1.
int32_t PagePosition(int32_t page) {
    const int32_t pages = Job().templatePageCount;
    return pages > 0 ? page % pages : page;
}

// The bounds moved so that the box's top-left corner is the origin.
host::PMRect RelativeTo(const host::PMRect& box, host::PMRect bounds) {
    bounds.MoveRel(-box.Left(), -box.Top());
    return bounds;
}

// The item's bounds in its spread: those the page measured when it
// collected the item, else measured now.
host::PMRect SpreadBounds(const UIDRef& item, const host::IHierarchy* hierarchy, const PageBoxes& boxes) {
    if (const host::PMRect* collected = boxes.CollectedBounds(item)) return *collected;
    return GetItemBoundsInSpread(item, hierarchy);
}

// What the element draws besides its picture: the frame's fill, stroke and
// stroke weight, and how the item stands on its spread (turned, scaled,
// mirrored), its groups' transforms included: an item's own transform is
// only that within its group.
struct ItemLook {
    uint32_t fill = 0;
    uint32_t stroke = 0;
    double weight = 0;
    TransformValues matrix = {1, 0, 0, 1};
};

ItemLook ReadLook(const UIDRef& item, const host::IHierarchy* hierarchy) {
    ItemLook look;
    InterfacePtr<host::IGraphicStyle> style(item, host::IID_IGRAPHICSTYLE);
    if (style) {
        look.fill = style->GetFillSwatch().Get();
        look.stroke = style->GetStrokeSwatch().Get();
        look.weight = style->GetStrokeWeight();
    }
    host::PMMatrix toSpread;
    host::InnerToArbitraryParentMatrix(&toSpread, hierarchy, nullptr);
    look.matrix[0] = toSpread.a;
    look.matrix[1] = toSpread.b;
    look.matrix[2] = toSpread.c;
    look.matrix[3] = toSpread.d;
    return look;
}

bool SameLook(const PictureEntry& entry, const ItemLook& look) {
    return entry.fillSwatch == look.fill && entry.strokeSwatch == look.stroke && Near(entry.strokeWeight, look.weight) &&
           SameTransform(entry.spreadMatrix, look.matrix);
}

// What one decision reads of the item, each at most once: its hierarchy,
// its bounds in its spread, the box of the page in work it is measured
// against and, at the first placement compared, its transform.
struct ItemFacts {
    ItemFacts(const UIDRef& ref, const PageBoxes& boxes)
        : item(ref),
          hierarchy(ref, host::IID_IHIERARCHY),
          bounds(SpreadBounds(ref, hierarchy.get(), boxes)),
          pageBox(boxes.For(ref, hierarchy.get())),
          onPage(RelativeTo(pageBox, bounds)) {}

    // False without the item's transform.
    bool Transform(const TransformValues*& values) {
        if (!transformRead) {
            hasTransform = ReadTransform(item, transform);
            transformRead = true;
        }
        values = &transform;
        return hasTransform;
    }

    const ItemLook& Look() {
        if (!look) look = ReadLook(item, hierarchy.get());
        return *look;
    }

    const UIDRef& item;
    InterfacePtr<host::IHierarchy> hierarchy;
    const host::PMRect bounds;
    const host::PMRect pageBox;
    // Where the item stands on the page in work: an element file's origin
    // is its own page, so only this compares and shifts between elements.
    const host::PMRect onPage;

private:
    bool transformRead = false;
    bool hasTransform = false;
    TransformValues transform = {0, 0, 0, 0};
    std::optional<ItemLook> look;
};

bool IsOptimiserFrame(const UIDRef& item) {
    return SendReadReplacementTag(const_cast<UIDRef*>(&item), nullptr, nullptr) == 0;
}

// How the item's content sits in it: class, offset of its top-left from the
// item's, transform. The optimiser's frames carry no content of their own.
struct ContentPlacement {
    int32_t contentClass = 0;
    host::PMRect offset;
    TransformValues transform = {0, 0, 0, 0};
};

bool ReadContentPlacement(const ItemFacts& facts, ContentPlacement& placement) {
    const UIDRef& item = facts.item;
    placement = ContentPlacement{};
    if (IsOptimiserFrame(item)) return true;
    int32_t contentClass = 0;
    host::PMRect bounds;
    TransformValues& t = placement.transform;
    void* const outs[7] = {&contentClass, &bounds, &t[0], &t[1], &t[2], &t[3], nullptr};
    if (SendPictureQuery(const_cast<UIDRef*>(&item), nullptr, outs) == 0) {
        placement.contentClass = contentClass;
        placement.offset = bounds;
        return true;
    }
    placement = ContentPlacement{};
    const host::IHierarchy* hierarchy = facts.hierarchy.get();
    if (hierarchy == nullptr || hierarchy->GetChildCount() == 0) return false;
    const UIDRef child(item.GetDataBase(), hierarchy->GetChildUID(0));
    placement.contentClass = static_cast<int32_t>(item.GetDataBase()->GetClass(child.GetUID()).Get());
    host::PMRect childBounds = GetItemBoundsInSpread(child);
    childBounds.MoveRel(-facts.bounds.Left(), -facts.bounds.Top());
    placement.offset = childBounds;
    return ReadTransform(child, placement.transform);
}

// The size (16.16) of the page entry's page: the box its elements get in
// the job file. A page without a size of its own has the document's.
void PageEntryBoxSize(int32_t pageEntry, int32_t& width, int32_t& height) {
    width = height = 0;
    GetPageEntrySize(pageEntry, &width, &height);
    if (width <= 0 || height <= 0) {
        width = Job().pageWidth;
        height = Job().pageHeight;
    }
}

bool StrictMatch(const PictureEntry& entry, const host::PMRect& onPage, int32_t page) {
    return entry.bounds == onPage && PagePosition(page) == entry.pagePosition;
}

bool CoversOverhang(const host::PMRect& item, const host::PMRect& entry) {
    return item.Left() >= entry.Left() - kTolerance && item.Top() >= entry.Top() - kTolerance &&
           item.Right() >= entry.Right() - kTolerance && item.Bottom() >= entry.Bottom() - kTolerance;
}

bool SamePlacementAs(const PictureEntry& entry, ItemFacts& facts) {
    const UIDRef& item = facts.item;
    if (item.GetDataBase() == nullptr) return false;
    const TransformValues* transform = nullptr;
    if (static_cast<int32_t>(item.GetDataBase()->GetClass(item.GetUID()).Get()) != entry.itemClass ||
        !facts.Transform(transform) || !SameTransform(*transform, entry.itemTransform))
        return false;
    if (!SameLook(entry, facts.Look())) return false;
    ContentPlacement content;
    if (!ReadContentPlacement(facts, content)) return false;
    // The content's size as well as its place: a picture zoomed or cropped
    // otherwise in a frame of the same size is another picture.
    return content.contentClass == entry.contentClass && SameTransform(content.transform, entry.contentTransform) &&
           Near(content.offset.Top(), entry.contentOffset.Top()) &&
           Near(content.offset.Left(), entry.contentOffset.Left()) &&
           Near(content.offset.Width(), entry.contentOffset.Width()) &&
           Near(content.offset.Height(), entry.contentOffset.Height());
}

}  // namespace

bool GetElementSource(const UIDRef& item, PathBlock* path, bool* isFile, bool* pending) {
    if (isFile != nullptr) *isFile = false;
    if (pending != nullptr) *pending = false;
    void* itemArg = const_cast<UIDRef*>(&item);

    PathBlock found = nullptr;
    if (SendReadReplacementTag(itemArg, &found, nullptr) == 0 && found != nullptr && found[0] != '\0') {
        FreePath(path);
        *path = found;
        return true;
    }
    FreePath(&found);

    int16_t kind = 0;
    if (SendPictureKind(itemArg, &kind) != 0) return false;

    int16_t resolved = 1;
    void* const outs[7] = {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &resolved};
    if (SendPictureQuery(itemArg, &found, outs) == 0 && found != nullptr && found[0] != '\0') {
        FreePath(path);
        *path = found;
        if (isFile != nullptr) *isFile = true;
        if (pending != nullptr) *pending = resolved == 0;
        return true;
    }
    FreePath(&found);

    std::string linked;
    if (!GetItemLinkPath(item, linked)) return false;
    SetPath(path, linked.c_str());
    if (isFile != nullptr) *isFile = true;
    return true;
}

bool TryReusePicture(const UIDRef& item, const PageBoxes& boxes, bool relaxed, int32_t pageEntry) {
    int32_t picture = -1;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    if (!FindReusablePicture(item, boxes, pageEntry, nullptr, &picture, relaxed, &offsetX, &offsetY)) return false;
    // The placement copies the picture's path straight from its entry.
    AddElementEntry(pageEntry, Pictures().entries[static_cast<size_t>(picture)].elementPath, picture, nullptr,
                    offsetX, offsetY);
    return true;
}

bool FindReusablePicture(const UIDRef& item, const PageBoxes& boxes, int32_t pageEntry, PathBlock* elementPath,
                         int32_t* pictureIndex, bool relaxed, int32_t* offsetX, int32_t* offsetY) {
    // The item's source is asked for even before the first picture of the
    // job is made, so that every candidate sends the same messages in the
    // same order whatever the table holds.
    ItemFacts facts(item, boxes);
    PathOwner source;
    if (!GetElementSource(item, source.holder(), nullptr, nullptr)) return false;
    PictureTable& pictures = Pictures();
    const std::vector<int32_t>* candidates =
        pictures.Find(source.c_str(), GetPlacedContentIndex(item, facts.hierarchy.get()));
    if (candidates == nullptr) return false;
    // Each rule reads only what it compares: the page for the strict one,
    // the overhangs for the relaxed one. Both then compare all else the
    // element draws, so an item reuses only an element that shows it.
    const int32_t page = relaxed ? -1 : GetItemPage(item, facts.hierarchy.get());

    const host::PMRect& bounds = facts.onPage;
    host::PMRect bleed;
    host::PMRect paper;
    if (relaxed) GetOverhangs(facts.pageBox, facts.bounds, bleed, paper);
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    PageEntryBoxSize(pageEntry, pageWidth, pageHeight);
    for (int32_t index : *candidates) {
        PictureEntry& entry = pictures.entries[static_cast<size_t>(index)];
        // The element is clipped to the box of the page it was made on: on
        // a page of another size it would show another cut of its file (a
        // run file of a wider neighbour page, cut to this page's width).
        if (entry.pageWidth != pageWidth || entry.pageHeight != pageHeight) continue;
        const bool match = relaxed ? Near(entry.bounds.Width(), bounds.Width()) &&
                                         Near(entry.bounds.Height(), bounds.Height()) &&
                                         CoversOverhang(bleed, entry.bleedOverhang) &&
                                         CoversOverhang(paper, entry.paperOverhang) && SamePlacementAs(entry, facts)
                                   : StrictMatch(entry, bounds, page) && SamePlacementAs(entry, facts);
        if (!match) continue;
        // A shift the job file cannot express places nothing: the item then
        // gets an element of its own.
        const std::optional<int32_t> shiftX = PointsToFixed(bounds.Left() - entry.bounds.Left());
        const std::optional<int32_t> shiftY = PointsToFixed(bounds.Top() - entry.bounds.Top());
        if (!shiftX || !shiftY) continue;
        if (elementPath != nullptr) SetPath(elementPath, entry.elementPath);
        entry.useCount += 1;
        if (pictureIndex != nullptr) *pictureIndex = index;
        if (offsetX != nullptr) *offsetX = *shiftX;
        if (offsetY != nullptr) *offsetY = *shiftY;
        return true;
    }
    return false;
}

bool AddPictureEntry(const UIDRef& item, const PageBoxes& boxes, int32_t elementIndex) {
    if (elementIndex < 0 || elementIndex >= Elements().Count() || item.GetDataBase() == nullptr) return false;
    PictureEntry entry;
    PathOwner source;
    bool isFile = false;
    if (!GetElementSource(item, source.holder(), &isFile, nullptr)) return false;
    ItemFacts facts(item, boxes);
    const host::IHierarchy* hierarchy = facts.hierarchy.get();
    // The entry remembers where the item stands in its element: the page in
    // work for an element exported here, the frame's own page for a ready
    // run file.
    host::PMRect elementPage = facts.pageBox;
    if (!isFile) GetOwnerPageBox(item, hierarchy, elementPage);
    entry.bounds = RelativeTo(elementPage, facts.bounds);
    GetOverhangs(elementPage, facts.bounds, entry.bleedOverhang, entry.paperOverhang);
    entry.pagePosition = PagePosition(GetItemPage(item, hierarchy));
    entry.contentIndex = GetPlacedContentIndex(item, hierarchy);
    entry.itemClass = static_cast<int32_t>(item.GetDataBase()->GetClass(item.GetUID()).Get());
    if (!ReadTransform(item, entry.itemTransform)) return false;
    ContentPlacement content;
    if (!ReadContentPlacement(facts, content)) return false;
    entry.contentClass = content.contentClass;
    entry.contentOffset = content.offset;
    const ItemLook& look = facts.Look();
    entry.fillSwatch = look.fill;
    entry.strokeSwatch = look.stroke;
    entry.strokeWeight = look.weight;
    std::copy(std::begin(look.matrix), std::end(look.matrix), std::begin(entry.spreadMatrix));
    std::copy(std::begin(content.transform), std::end(content.transform), std::begin(entry.contentTransform));
    entry.useCount = 1;

    ElementEntry& element = Elements().entries[static_cast<size_t>(elementIndex)];
    PageEntryBoxSize(element.pageEntryIndex, entry.pageWidth, entry.pageHeight);
    SetPath(&entry.elementPath, element.elementPath);
    entry.sourcePath = *source.holder();
    *source.holder() = nullptr;
    element.pictureIndex = Pictures().Append(entry);
    return true;
}

void PlaceRunFileOnPage(const UIDRef& frame, const PageBoxes& boxes, int32_t elementIndex) {
    if (elementIndex < 0 || elementIndex >= Elements().Count()) return;
    InterfacePtr<host::IHierarchy> hierarchy(frame, host::IID_IHIERARCHY);
    host::PMRect own;
    if (!GetOwnerPageBox(frame, hierarchy.get(), own)) return;
    const host::PMRect here = boxes.For(frame, hierarchy.get());
    const std::optional<int32_t> shiftX = PointsToFixed(own.Left() - here.Left());
    const std::optional<int32_t> shiftY = PointsToFixed(own.Top() - here.Top());
    if (!shiftX || !shiftY) return;
    ElementEntry& element = Elements().entries[static_cast<size_t>(elementIndex)];
    element.offsetX = *shiftX;
    element.offsetY = *shiftY;
}

void AddPendingPicture(int32_t itemIndex, int32_t pageEntry, int32_t* elementIndex) {
    int32_t k = -1;
    // Without its element entry the picture has no place to be resolved
    // into: the job stops, as it does when an element cannot be made.
    if (!AddElementEntry(pageEntry, "", -1, &k, 0, 0) || k < 0) {
        Job().cancelRequested |= 1;
        k = -1;
    } else {
        gPending.push_back({itemIndex, k});
    }
    if (elementIndex != nullptr) *elementIndex = k;
}

void ResolvePendingPictures(const host::UIDList& items, int32_t pageIndex, const PageBoxes& boxes) {
    DriverJob& job = Job();
    const bool relaxed = job.reuseMovedPictures != 0;
    for (const PendingPicture& pending : gPending) {
        if (pending.itemIndex < 0 || pending.itemIndex >= items.Length()) continue;
        if (pending.elementIndex < 0 || pending.elementIndex >= Elements().Count()) continue;
        const UIDRef item = items.GetRef(pending.itemIndex);
        ElementEntry& element = Elements().entries[static_cast<size_t>(pending.elementIndex)];
        PathOwner path;
        int32_t picture = -1;
        int32_t offsetX = 0;
        int32_t offsetY = 0;
        if (FindReusablePicture(item, boxes, element.pageEntryIndex, path.holder(), &picture, relaxed, &offsetX,
                                &offsetY)) {
            element.pictureIndex = picture;
            SetPath(&element.elementPath, path.c_str());
            element.offsetX = offsetX;
            element.offsetY = offsetY;
            continue;
        }
        // Nothing made so far shows this picture: it gets an element of its
        // own in the place it holds, rather than a placement without a file.
        if (job.cancelRequested != 0) continue;
        if (ExportElementInto(pageIndex, items, pending.itemIndex, pending.elementIndex, &job.cancelRequested))
            AddPictureEntry(item, boxes, pending.elementIndex);
    }
    gPending.clear();
}

int32_t PendingPictureCount() { return static_cast<int32_t>(gPending.size()); }
void ClearPendingPictures() { gPending.clear(); }

}  // namespace vespren
