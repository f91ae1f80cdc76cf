// The document's own interfaces: the document, its page, spread, master and
// layer lists, its page set-up and its swatches.
#include <algorithm>

#include "doc_impl.h"
#include "host/document.h"
#include "host/layer.h"
#include "host/page_list.h"
#include "host/spread.h"
#include "impl_ids.h"
#include "model_queries.h"
#include "registrations.h"

namespace host::doc {
namespace {

// Linear search that answers the index of the first element equal to `value`, or -1 when none
// matches; for {5, 7, 9} and 7 it answers 1.
template <class T>
int32_t IndexIn(const std::vector<T>& list, T value) {
    auto it = std::find(list.begin(), list.end(), value);
    return it == list.end() ? -1 : static_cast<int32_t>(it - list.begin());
}

// Bounds-checked read: any index below 0 or at or past size() answers a value-initialized T{}
// instead of reading outside the vector; on {5, 7, 9}, indexes -1 and 3 both give T{}.
template <class T>
T At(const std::vector<T>& list, int32_t i) {
    return i >= 0 && i < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(i)] : T{};
}

// Reads the document's root record; when there is none, the name is empty and the workspace is
// kInvalidUIDRef.
class DocumentImpl final : public DocImpl<IDocument> {
public:
    using DocImpl::DocImpl;
    void GetName(PMString& name) const override {
        const RootRecord* root = Rec<RootRecord>();
        name = PMString(root != nullptr ? root->name : std::string());
    }
    // The workspace is answered as a UIDRef in this document's own database, built from the UID
    // the root record stores.
    UIDRef GetDocWorkSpace() const override {
        const RootRecord* root = Rec<RootRecord>();
        return root != nullptr ? UIDRef(Db(), root->workspace) : kInvalidUIDRef;
    }
};

// Pages come from DocumentPages on each call; without a database the list reads as empty: count 0,
// kInvalidUID for any index and -1 for any page.
class PageListImpl final : public DocImpl<IPageList> {
public:
    using DocImpl::DocImpl;
    int32_t GetPageCount() const override { return Db() != nullptr ? static_cast<int32_t>(DocumentPages(*Db()).size()) : 0; }
    UID GetNthPageUID(int32_t index) const override { return Db() != nullptr ? At(DocumentPages(*Db()), index) : kInvalidUID; }
    int32_t GetPageIndex(UID page) const override { return Db() != nullptr ? IndexIn(DocumentPages(*Db()), page) : -1; }
};

// Spreads are answered in the root record's order; a missing root reads as an empty list, like the
// other lists here.
class SpreadListImpl final : public DocImpl<ISpreadList> {
public:
    using DocImpl::DocImpl;
    int32_t GetSpreadCount() const override { return Root() != nullptr ? static_cast<int32_t>(Root()->spreads.size()) : 0; }
    UID GetNthSpreadUID(int32_t index) const override { return Root() != nullptr ? At(Root()->spreads, index) : kInvalidUID; }
    int32_t GetSpreadIndex(UID spread) const override { return Root() != nullptr ? IndexIn(Root()->spreads, spread) : -1; }

private:
    const RootRecord* Root() const { return Rec<RootRecord>(); }
};

// Master spreads are kept apart from the ordinary spreads, in the root record's `masters` order.
class MasterSpreadListImpl final : public DocImpl<IMasterSpreadList> {
public:
    using DocImpl::DocImpl;
    int32_t GetMasterSpreadCount() const override {
        return Root() != nullptr ? static_cast<int32_t>(Root()->masters.size()) : 0;
    }
    UID GetNthMasterSpreadUID(int32_t index) const override {
        return Root() != nullptr ? At(Root()->masters, index) : kInvalidUID;
    }
    int32_t GetMasterSpreadIndex(UID master) const override {
        return Root() != nullptr ? IndexIn(Root()->masters, master) : -1;
    }

private:
    const RootRecord* Root() const { return Rec<RootRecord>(); }
};

// Layers follow the root record's order, which is the order the reader listed them in the file.
class LayerListImpl final : public DocImpl<ILayerList> {
public:
    using DocImpl::DocImpl;
    int32_t GetCount() const override { return Root() != nullptr ? static_cast<int32_t>(Root()->layers.size()) : 0; }
    UID GetNthLayerUID(int32_t index) const override { return Root() != nullptr ? At(Root()->layers, index) : kInvalidUID; }
    // An out-of-range index yields kInvalidUID through At, so no object is made and null is
    // answered; otherwise the layer's interface is instantiated on that UID.
    IDocumentLayer* QueryLayer(int32_t index) const override {
        const UID uid = GetNthLayerUID(index);
        return uid.IsValid() ? static_cast<IDocumentLayer*>(InstantiateIn(uid, IID_IDOCUMENTLAYER)) : nullptr;
    }
    // Compares the UTF-8 form of `name` with each layer's name, byte for byte, and answers the
    // first matching index or -1.
    int32_t FindByName(const PMString& name) const override {
        if (Root() == nullptr) return -1;
        const std::string wanted = name.GetUTF8String();
        const auto& layers = Root()->layers;
        for (size_t i = 0; i < layers.size(); ++i)
            if (Db()->Get<LayerRecord>(layers[i])->name == wanted) return static_cast<int32_t>(i);
        return -1;
    }
    int32_t GetLayerIndex(UID layer) const override { return Root() != nullptr ? IndexIn(Root()->layers, layer) : -1; }

private:
    const RootRecord* Root() const { return Rec<RootRecord>(); }
};

// Page size lives on the workspace record, not the root; without one a value-initialized PMPoint
// is answered.
class PageSetupImpl final : public DocImpl<IPageSetupPrefs> {
public:
    using DocImpl::DocImpl;
    PMPoint GetPageSize() const override {
        const WorkspaceRecord* ws = Rec<WorkspaceRecord>();
        return ws != nullptr ? ws->pageSize : PMPoint{};
    }
};

// Swatches are listed in the workspace record's order, which is the order the reader created them
// in.
class SwatchListImpl final : public DocImpl<ISwatchList> {
public:
    using DocImpl::DocImpl;
    int32_t GetSwatchCount() const override {
        const WorkspaceRecord* ws = Rec<WorkspaceRecord>();
        return ws != nullptr ? static_cast<int32_t>(ws->swatches.size()) : 0;
    }
    UID GetNthSwatchUID(int32_t index) const override {
        const WorkspaceRecord* ws = Rec<WorkspaceRecord>();
        return ws != nullptr ? At(ws->swatches, index) : kInvalidUID;
    }
    // Exact UTF-8 match on the name; the first swatch in list order wins, and kInvalidUID means no
    // match.
    UID FindSwatch(const PMString& name) const override {
        const WorkspaceRecord* ws = Rec<WorkspaceRecord>();
        if (ws == nullptr) return kInvalidUID;
        const std::string wanted = name.GetUTF8String();
        for (UID uid : ws->swatches)
            if (Db()->Get<SwatchRecord>(uid)->name == wanted) return uid;
        return kInvalidUID;
    }
    // An unknown swatch UID, or no database, gives an empty name rather than failing.
    PMString GetSwatchName(UID swatch) const override {
        const SwatchRecord* s = Db() != nullptr ? Db()->Get<SwatchRecord>(swatch) : nullptr;
        return PMString(s != nullptr ? s->name : std::string());
    }
};

}  // namespace

// Each implementation is added under its own id, so a boss that names one of these ids gets that
// class.
void RegisterDocumentImplementations(IImplementationRegistry& registry) {
    registry.Add(HostEntry<DocumentImpl>(kDocumentImpl));
    registry.Add(HostEntry<PageListImpl>(kPageListImpl));
    registry.Add(HostEntry<SpreadListImpl>(kSpreadListImpl));
    registry.Add(HostEntry<MasterSpreadListImpl>(kMasterSpreadListImpl));
    registry.Add(HostEntry<LayerListImpl>(kLayerListImpl));
    registry.Add(HostEntry<PageSetupImpl>(kPageSetupImpl));
    registry.Add(HostEntry<SwatchListImpl>(kSwatchListImpl));
}

}  // namespace host::doc
