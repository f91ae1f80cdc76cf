// Spreads, their pages and layers.
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "doc_impl.h"
#include "host/host_ids.h"
#include "host/layer.h"
#include "host/spread.h"
#include "impl_ids.h"
#include "model_queries.h"
#include "registrations.h"

namespace host::doc {
namespace {

// A list of UIDs as it was when taken, held on the stack when it is short:
// the driver walks the items of a spread for every page it exports, and a
// spread has a few layers of a few items each.
class ListAsItWas {
public:
    // Copies the list so that later edits to the source do not change what is walked: up to 32
    // UIDs go into stack_, more into heap_, so 5 layers use the array and 40 use the vector.
    explicit ListAsItWas(std::span<const UID> list) : size_(list.size()) {
        if (size_ > kOnStack)
            heap_.assign(list.begin(), list.end());
        else
            std::copy(list.begin(), list.end(), stack_.begin());
    }
    // Uses the same size test as the constructor, so it reads the storage that was filled.
    const UID* begin() const { return size_ > kOnStack ? heap_.data() : stack_.data(); }
    const UID* end() const { return begin() + size_; }

private:
    static constexpr size_t kOnStack = 32;
    std::array<UID, kOnStack> stack_;
    size_t size_;
    std::vector<UID> heap_;
};

// Reads the SpreadRecord of this object's UID; with no record every count is 0, every UID
// kInvalidUID, every index -1 and the name empty.
class SpreadImpl final : public DocImpl<ISpread> {
public:
    using DocImpl::DocImpl;
    int32_t GetNumPages() const override {
        const SpreadRecord* s = Rec<SpreadRecord>();
        return s != nullptr ? static_cast<int32_t>(s->pages.size()) : 0;
    }
    UID GetNthPageUID(int32_t position) const override {
        const SpreadRecord* s = Rec<SpreadRecord>();
        // Out-of-range positions give kInvalidUID: position 2 of a two-page spread is past the
        // end.
        if (s == nullptr || position < 0 || position >= static_cast<int32_t>(s->pages.size())) return kInvalidUID;
        return s->pages[static_cast<size_t>(position)];
    }
    int32_t GetPageIndex(UID page) const override {
        const SpreadRecord* s = Rec<SpreadRecord>();
        if (s == nullptr) return -1;
        auto it = std::find(s->pages.begin(), s->pages.end(), page);
        // The position of the first match, or -1 when the page is not in this spread.
        return it == s->pages.end() ? -1 : static_cast<int32_t>(it - s->pages.begin());
    }
    void GetItemsOnPage(int32_t position, UIDList* items, bool includePage, bool includePasteboard,
                        bool topLevelOnly) const override {
        if (items == nullptr || Db() == nullptr) return;
        // A list with no database is rebound to this spread's database so that the UIDs it
        // receives belong to it.
        if (items->GetDataBase() == nullptr) *items = UIDList(Db());
        ItemsOnPage(*Db(), Uid(), position, includePage, includePasteboard, topLevelOnly, items->Items());
    }
    int32_t GetNumLayers() const override {
        const SpreadRecord* s = Rec<SpreadRecord>();
        return s != nullptr ? static_cast<int32_t>(s->layers.size()) : 0;
    }
    UID GetNthLayerUID(int32_t index) const override {
        const SpreadRecord* s = Rec<SpreadRecord>();
        if (s == nullptr || index < 0 || index >= static_cast<int32_t>(s->layers.size())) return kInvalidUID;
        return s->layers[static_cast<size_t>(index)];
    }
    // Treats the document layer index as a position in this spread's layer list.
    UID GetSpreadLayerUID(int32_t docLayerIndex) const override { return GetNthLayerUID(docLayerIndex); }
    // Hands each direct child of each unmasked layer to the manipulator, layer by layer in list
    // order, from copies of the layer list and of each child list.
    void WalkItems(ItemManipulator& manipulator, LayerMask& mask) const override {
        const SpreadRecord* s = Rec<SpreadRecord>();
        if (s == nullptr) return;
        const ListAsItWas layers(s->layers);
        for (UID layerUID : layers) {
            InterfacePtr<ISpreadLayer> layer(static_cast<ISpreadLayer*>(InstantiateIn(layerUID, IID_ISPREADLAYER)));
            // A layer that cannot be instantiated, or that the mask reports as nonzero, is skipped
            // with all its children.
            if (!layer || mask.IsMasked(layer.get()) != 0) continue;
            // The manipulator may change the document; walk what was there.
            const ListAsItWas children(Db()->Get<SpreadLayerRecord>(layerUID)->children);
            for (UID child : children) manipulator.Manipulate(UIDRef(Db(), child));
        }
    }
    // A master spread is known by its boss class, not by anything in its record.
    bool IsMasterSpread() const override { return Db() != nullptr && Db()->GetClass(Uid()) == kMasterSpreadBoss; }
    PMString GetName() const override {
        const SpreadRecord* s = Rec<SpreadRecord>();
        return PMString(s != nullptr ? s->name : std::string());
    }
};

// Reads the page's master spread and its page index in that master from the PageRecord; no record
// gives kInvalidUID and 0.
class MasterPageImpl final : public DocImpl<IMasterPage> {
public:
    using DocImpl::DocImpl;
    UID GetMasterSpreadUID() const override {
        const PageRecord* p = Rec<PageRecord>();
        return p != nullptr ? p->master : kInvalidUID;
    }
    int32_t GetMasterPageIndex() const override {
        const PageRecord* p = Rec<PageRecord>();
        return p != nullptr ? p->masterPage : 0;
    }
};

class DocumentLayerImpl final : public DocImpl<IDocumentLayer> {
public:
    using DocImpl::DocImpl;
    PMString GetName() const override {
        const LayerRecord* l = Rec<LayerRecord>();
        return PMString(l != nullptr ? l->name : std::string());
    }
    bool IsVisible() const override { return Get(&LayerRecord::visible); }
    bool IsLocked() const override { return Get(&LayerRecord::locked); }
    bool IsPrintable() const override { return Get(&LayerRecord::printable); }
    bool IsGuideLayer() const override { return Get(&LayerRecord::guide); }
    void SetVisible(bool visible) override { Set(&LayerRecord::visible, visible); }
    void SetLocked(bool locked) override { Set(&LayerRecord::locked, locked); }

private:
    // A missing record reads as false for every flag.
    bool Get(bool LayerRecord::*field) const {
        const LayerRecord* l = Rec<LayerRecord>();
        return l != nullptr && l->*field;
    }
    // Writes only when the value changes, so setting a flag to its current value leaves the record
    // untouched.
    void Set(bool LayerRecord::*field, bool value) {
        const LayerRecord* l = Rec<LayerRecord>();
        if (l == nullptr || l->*field == value) return;
        EditRec<LayerRecord>()->*field = value;
    }
};

// The flags come from the document layer this spread layer points at, so each spread layer of one
// document layer reports the same flags.
class SpreadLayerImpl final : public DocImpl<ISpreadLayer> {
public:
    using DocImpl::DocImpl;
    bool IsGuideLayer() const override { return Layer() != nullptr && Layer()->guide; }
    bool IsVisible() const override { return Layer() != nullptr && Layer()->visible; }
    bool IsPrintable() const override { return Layer() != nullptr && Layer()->printable; }
    bool IsLocked() const override { return Layer() != nullptr && Layer()->locked; }
    UID GetDocLayerUID() const override {
        const SpreadLayerRecord* s = Rec<SpreadLayerRecord>();
        return s != nullptr ? s->layer : kInvalidUID;
    }
    IDocumentLayer* QueryDocLayer() const override {
        const UID uid = GetDocLayerUID();
        return uid.IsValid() ? static_cast<IDocumentLayer*>(InstantiateIn(uid, IID_IDOCUMENTLAYER)) : nullptr;
    }
    UID GetSpreadUID() const override {
        const SpreadLayerRecord* s = Rec<SpreadLayerRecord>();
        return s != nullptr ? s->spread : kInvalidUID;
    }

private:
    const LayerRecord* Layer() const {
        const SpreadLayerRecord* s = Rec<SpreadLayerRecord>();
        // Null when there is no spread layer record or the database holds no LayerRecord for its
        // layer UID.
        return s != nullptr ? Db()->Get<LayerRecord>(s->layer) : nullptr;
    }
};

}  // namespace

// Binds each implementation class to its ID so that bosses listing these IDs get these classes.
void RegisterSpreadImplementations(IImplementationRegistry& registry) {
    registry.Add(HostEntry<SpreadImpl>(kSpreadImpl));
    registry.Add(HostEntry<MasterPageImpl>(kMasterPageImpl));
    registry.Add(HostEntry<DocumentLayerImpl>(kDocumentLayerImpl));
    registry.Add(HostEntry<SpreadLayerImpl>(kSpreadLayerImpl));
}

}  // namespace host::doc
