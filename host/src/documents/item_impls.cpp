// Page items: hierarchy, geometry, transform values, frame data, graphic
// style, lock state, placed content, persistence and change notices.
#include <cmath>
#include <numbers>
#include <string>

#include "../boss.h"
#include "doc_impl.h"
#include "host/geometry.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/host_runtime.h"
#include "host/page_item.h"
#include "impl_ids.h"
#include "model_queries.h"
#include "registrations.h"
#include "subject_impl.h"

namespace host::doc {
namespace {

// Answers every query afresh from database lookups on its own UID, with no cached state. Without a
// database, counts are 0 and UIDs are kInvalidUID.
class HierarchyImpl final : public DocImpl<IHierarchy> {
public:
    using DocImpl::DocImpl;
    int32_t GetChildCount() const override { return Db() != nullptr ? static_cast<int32_t>(ChildrenOf(*Db(), Uid()).size()) : 0; }
    UID GetChildUID(int32_t index) const override {
        if (Db() == nullptr) return kInvalidUID;
        const std::span<const UID> children = ChildrenOf(*Db(), Uid());
        // An index outside the range 0 to count minus 1 gives kInvalidUID, and QueryChild then
        // returns nullptr.
        return index >= 0 && index < static_cast<int32_t>(children.size()) ? children[static_cast<size_t>(index)]
                                                                           : kInvalidUID;
    }
    IHierarchy* QueryChild(int32_t index) const override { return Query(GetChildUID(index)); }
    UID GetParentUID() const override { return Db() != nullptr ? ParentOf(*Db(), Uid()) : kInvalidUID; }
    IHierarchy* QueryParent() const override { return Query(GetParentUID()); }
    UID GetLayerUID() const override { return Db() != nullptr ? SpreadLayerOf(*Db(), Uid()) : kInvalidUID; }
    UID GetSpreadUID() const override { return Db() != nullptr ? SpreadOf(*Db(), Uid()) : kInvalidUID; }
    void GetDescendents(UIDList* list, PMIID filter) const override { GetDescendents(list, filter, 0); }
    // A list with no database is replaced by an empty list bound to this one. The item itself
    // comes first unless kDescendentsExcludeSelf is set, followed by a depth-first pre-order walk.
    // For example, group G with children A (which holds A1) and B yields G, A, A1, B, keeping only
    // those whose boss carries filter.
    void GetDescendents(UIDList* list, PMIID filter, int32_t options) const override {
        if (list == nullptr || Db() == nullptr) return;
        if (list->GetDataBase() == nullptr) *list = UIDList(Db());
        if ((options & kDescendentsExcludeSelf) == 0) AppendIfCarrying(Uid(), filter, list);
        Walk(Uid(), filter, list);
    }

private:
    IHierarchy* Query(UID uid) const {
        return uid.IsValid() ? static_cast<IHierarchy*>(InstantiateIn(uid, IID_IHIERARCHY)) : nullptr;
    }
    void AppendIfCarrying(UID uid, PMIID filter, UIDList* list) const {
        // A UID with no boss is skipped rather than treated as an error.
        Boss* boss = Db()->BossOf(uid);
        if (boss != nullptr && boss->HasInterface(filter)) list->Append(uid);
    }
    void Walk(UID uid, PMIID filter, UIDList* list) const {
        // The filter does not prune the walk: the children of a non-matching item are still
        // visited.
        for (UID child : ChildrenOf(*Db(), uid)) {
            AppendIfCarrying(child, filter, list);
            Walk(child, filter, list);
        }
    }
};

class GeometryImpl final : public DocImpl<IGeometry> {
public:
    using DocImpl::DocImpl;
    PMRect GetPathBoundingBox() const override { return Db() != nullptr ? InnerBounds(*Db(), Uid()) : PMRect(); }
    // The item's inner path box is mapped through m by TransformBox.
    PMRect GetBoundingBox(const PMMatrix& m) const override { return m.TransformBox(GetPathBoundingBox()); }
    PMMatrix GetInnerToParentMatrix() const override { return Db() != nullptr ? InnerToParent(*Db(), Uid()) : PMMatrix(); }
};

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// Decomposes the inner-to-parent matrix into scale, rotation and skew.
class TransformValuesImpl final : public DocImpl<ITransformValues> {
public:
    using DocImpl::DocImpl;
    // Each value walks the item's chain of parents once: callers read all
    // four for every picture they compare.
    double GetScaleX() const override {
        const PMMatrix m = M();
        return std::hypot(m.a, m.b);
    }
    double GetScaleY() const override {
        const PMMatrix m = M();
        // ScaleY is the determinant divided by ScaleX, so a mirrored item gets a negative ScaleY.
        // For example, with a=2, b=0, c=0 and d=-3, sx is 2, the determinant is -6 and ScaleY is
        // -3. A zero ScaleX yields 0 instead of dividing by zero.
        const double sx = std::hypot(m.a, m.b);
        return sx != 0 ? Determinant(m) / sx : 0;
    }
    double GetRotationAngle() const override {
        const PMMatrix m = M();
        return std::atan2(m.b, m.a) * kDegreesPerRadian;
    }
    double GetSkewAngle() const override {
        const PMMatrix m = M();
        // For example, with a=1, b=0, c=1 and d=1, the numerator and the determinant are both 1,
        // giving a skew of 45 degrees.
        return std::atan2(m.a * m.c + m.b * m.d, Determinant(m)) * kDegreesPerRadian;
    }

private:
    PMMatrix M() const { return Db() != nullptr ? InnerToParent(*Db(), Uid()) : PMMatrix(); }
    static double Determinant(const PMMatrix& m) { return m.a * m.d - m.b * m.c; }
};

class DrawableImpl final : public DocImpl<IDrawableItem> {
public:
    using DocImpl::DocImpl;
    // Only guide and note items count as non-printing.
    bool IsNonPrinting() const override {
        const ClassID cls = Db() != nullptr ? Db()->GetClass(Uid()) : ClassID{};
        return cls == kGuideItemBoss || cls == kNoteItemBoss;
    }
};

class GraphicFrameDataImpl final : public DocImpl<IGraphicFrameData> {
public:
    using DocImpl::DocImpl;
    int32_t IsGraphicFrame() const override { return Class() == kFrameItemBoss ? 1 : 0; }
    // A text frame's first child is its content, as in the document writer. Other classes, or a
    // frame with no children, give kInvalidUID.
    UID GetTextContentUID() const override {
        const ItemRecord* item = Rec<ItemRecord>();
        return Class() == kTextFrameItemBoss && item != nullptr && !item->children.empty() ? item->children.front()
                                                                                            : kInvalidUID;
    }
    // Any item with children counts as having content, which includes groups.
    bool HasContent() const override {
        const ItemRecord* item = Rec<ItemRecord>();
        return item != nullptr && !item->children.empty();
    }

private:
    ClassID Class() const { return Db() != nullptr ? Db()->GetClass(Uid()) : ClassID{}; }
};

class GraphicStyleImpl final : public DocImpl<IGraphicStyle> {
public:
    using DocImpl::DocImpl;
    // Each getter looks up the record twice. A missing record gives an invalid UID or a weight of
    // 0.
    UID GetFillSwatch() const override { return Rec<ItemRecord>() != nullptr ? Rec<ItemRecord>()->fill : kInvalidUID; }
    UID GetStrokeSwatch() const override { return Rec<ItemRecord>() != nullptr ? Rec<ItemRecord>()->stroke : kInvalidUID; }
    double GetStrokeWeight() const override { return Rec<ItemRecord>() != nullptr ? Rec<ItemRecord>()->strokeWeight : 0; }
};

class ItemStateImpl final : public DocImpl<IItemState> {
public:
    using DocImpl::DocImpl;
    // Both arguments are ignored, and the result is 1 when locked and 0 otherwise.
    int32_t GetState(int32_t, int32_t) const override {
        const ItemRecord* item = Rec<ItemRecord>();
        return item != nullptr && item->locked ? 1 : 0;
    }
};

class PlacedContentImpl final : public DocImpl<IPlacedContent> {
public:
    using DocImpl::DocImpl;
    // A missing record gives index 0 and an invalid link UID.
    int32_t GetContentIndex() const override { return Rec<ItemRecord>() != nullptr ? Rec<ItemRecord>()->contentIndex : 0; }
    UID GetLinkUID() const override { return Rec<ItemRecord>() != nullptr ? Rec<ItemRecord>()->link : kInvalidUID; }
};

class PersistentObjectImpl final : public DocImpl<IPersistentObject> {
public:
    using DocImpl::DocImpl;
    UID GetUID() const override { return Uid(); }
    IDataBase* GetObjectDataBase() const override { return Db(); }
};

// Observers of one page item. Every change notice is traced, so a test can
// see what a command told.
class ItemSubjectImpl final : public ListSubject<DocImpl<ISubject>> {
public:
    using ListSubject::ListSubject;
    // Each notice is traced before it is forwarded, so the trace records it ahead of any
    // observer's reaction.
    void ModelChange(ClassID changedBy, PMIID protocol, void* changer) override {
        TraceEvent("notify", "model change of class " + std::to_string(changedBy.Get()) + " protocol " +
                                 std::to_string(protocol.Get()) + " on UID " + std::to_string(Uid().Get()));
        ListSubject::ModelChange(changedBy, protocol, changer);
    }
};

}  // namespace

void RegisterItemImplementations(IImplementationRegistry& registry) {
    registry.Add(HostEntry<HierarchyImpl>(kHierarchyImpl));
    registry.Add(HostEntry<GeometryImpl>(kGeometryImpl));
    registry.Add(HostEntry<TransformValuesImpl>(kTransformValuesImpl));
    registry.Add(HostEntry<DrawableImpl>(kDrawableImpl));
    registry.Add(HostEntry<GraphicFrameDataImpl>(kGraphicFrameDataImpl));
    registry.Add(HostEntry<GraphicStyleImpl>(kGraphicStyleImpl));
    registry.Add(HostEntry<ItemStateImpl>(kItemStateImpl));
    registry.Add(HostEntry<PlacedContentImpl>(kPlacedContentImpl));
    registry.Add(HostEntry<PersistentObjectImpl>(kPersistentObjectImpl));
    registry.Add(HostEntry<ItemSubjectImpl>(kItemSubjectImpl));
}

}  // namespace host::doc

namespace host {

// A null m, or an item outside a document database, leaves m unchanged. A null ancestor passes
// kInvalidUID as the stop. Otherwise the result of m->Then with the inner-to-ancestor matrix
// replaces *m.
void InnerToArbitraryParentMatrix(PMMatrix* m, const IPMUnknown* item, const IPMUnknown* ancestor) {
    if (m == nullptr) return;
    UID uid;
    doc::DocumentDatabase* db = doc::DatabaseOf(item, uid);
    if (db == nullptr) return;
    const UID stop = ancestor != nullptr ? doc::UIDOf(ancestor) : kInvalidUID;
    *m = m->Then(doc::InnerToAncestor(*db, uid, stop));
}

}  // namespace host
