// Stories, the columns that show them and their inline objects.
#include <algorithm>

#include "doc_impl.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/text_model.h"
#include "impl_ids.h"
#include "registrations.h"

namespace host::doc {
namespace {

// Serves a story's text as its StoryRecord text with one end-of-story character after it.
class TextModelImpl final : public DocImpl<ITextModel> {
public:
    using DocImpl::DocImpl;
    int32_t TotalLength() const override {
        const StoryRecord* s = Rec<StoryRecord>();
        // The length counts that end character: "abc" gives 4; a missing record gives 0.
        return s != nullptr ? static_cast<int32_t>(s->text.size()) + 1 : 0;
    }
    std::u16string GetText(int32_t start, int32_t count) const override {
        const StoryRecord* s = Rec<StoryRecord>();
        if (s == nullptr || start < 0 || count <= 0) return {};
        // Reads from the text with the end character appended, and substr clips a count that runs
        // past it: start 2, count 10 on "abc" gives "c" and the end character; start 4 gives
        // nothing.
        const std::u16string all = s->text + kEndOfStoryChar;
        if (start >= static_cast<int32_t>(all.size())) return {};
        return all.substr(static_cast<size_t>(start), static_cast<size_t>(count));
    }
    // Only the owned-item strand is served, and it is this same story object under another
    // interface.
    IPMUnknown* QueryStrand(ClassID strand, PMIID iid) const override {
        if (strand != kOwnedItemStrand || iid != IID_IOWNEDITEMSTRAND) return nullptr;
        return InstantiateIn(Uid(), IID_IOWNEDITEMSTRAND);
    }
};

// Pairs the nth anchor character in a story's text with the nth UID in its inlines list.
class OwnedItemStrandImpl final : public DocImpl<IOwnedItemStrand> {
public:
    using DocImpl::DocImpl;
    void CollectOwnedItems(int32_t start, int32_t length, std::vector<OwnedItem>* items) const override {
        const StoryRecord* s = Rec<StoryRecord>();
        if (s == nullptr || items == nullptr) return;
        size_t next = 0;
        // Stops at the end of the text or once every inline is paired, so anchors beyond the
        // inlines list are not reported.
        for (size_t i = 0; i < s->text.size() && next < s->inlines.size(); ++i) {
            if (s->text[i] != kAnchorChar) continue;
            const UID uid = s->inlines[next++];
            const auto index = static_cast<int32_t>(i);
            // Kept only when start <= index < start + length: anchors at 3 and 9 with start 0 and
            // length 5 give only the one at 3.
            if (index >= start && index - start < length) items->push_back({uid, index, Db()->GetClass(uid)});
        }
    }
};

class TextColumnImpl final : public DocImpl<ITextColumn> {
public:
    using DocImpl::DocImpl;
    ITextModel* QueryTextModel() const override {
        const ItemRecord* column = Rec<ItemRecord>();
        // A column with no valid story gives null rather than instantiating on an invalid UID.
        if (column == nullptr || !column->story.IsValid()) return nullptr;
        return static_cast<ITextModel*>(InstantiateIn(column->story, IID_ITEXTMODEL));
    }
};

class InlineObjectImpl final : public DocImpl<IInlineObject> {
public:
    using DocImpl::DocImpl;
    UID GetStoryUID() const override { return Rec<ItemRecord>() != nullptr ? Rec<ItemRecord>()->story : kInvalidUID; }
    int32_t GetTextIndex() const override {
        const StoryRecord* s = Db() != nullptr ? Db()->Get<StoryRecord>(GetStoryUID()) : nullptr;
        if (s == nullptr) return -1;
        // The reverse of the pairing in CollectOwnedItems: k is this object's position in inlines,
        // and the answer is the text index of the k-th anchor, so with anchors at 1 and 3 the
        // second inline gives 3.
        const auto k = std::find(s->inlines.begin(), s->inlines.end(), Uid()) - s->inlines.begin();
        // Starts at -1 so that the first anchor seen counts as 0.
        int64_t seen = -1;
        for (size_t i = 0; i < s->text.size(); ++i)
            if (s->text[i] == kAnchorChar && ++seen == k) return static_cast<int32_t>(i);
        return -1;
    }
};

class TextFrameOwnerImpl final : public DocImpl<ITextFrameOwner> {
public:
    using DocImpl::DocImpl;
    IPMUnknown* QueryFrameObject() const override {
        const ItemRecord* frame = Rec<ItemRecord>();
        if (frame == nullptr || frame->children.empty()) return nullptr;
        // The frame object is the frame's first child only.
        return InstantiateIn(frame->children.front(), IID_IPMUNKNOWN);
    }
};

class FrameObjectImpl final : public DocImpl<IFrameObject> {
public:
    using DocImpl::DocImpl;
    // The hierarchy lives on this same object.
    IHierarchy* QueryHierarchy() const override { return static_cast<IHierarchy*>(InstantiateIn(Uid(), IID_IHIERARCHY)); }
};

}  // namespace

// Binds each implementation class to its ID so that bosses listing these IDs get these classes.
void RegisterTextImplementations(IImplementationRegistry& registry) {
    registry.Add(HostEntry<TextModelImpl>(kTextModelImpl));
    registry.Add(HostEntry<OwnedItemStrandImpl>(kOwnedItemStrandImpl));
    registry.Add(HostEntry<TextColumnImpl>(kTextColumnImpl));
    registry.Add(HostEntry<InlineObjectImpl>(kInlineObjectImpl));
    registry.Add(HostEntry<TextFrameOwnerImpl>(kTextFrameOwnerImpl));
    registry.Add(HostEntry<FrameObjectImpl>(kFrameObjectImpl));
}

}  // namespace host::doc
