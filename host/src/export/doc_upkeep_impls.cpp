// Utilities and document interfaces a plug-in calls around bulk changes.
#include <string>

#include "../documents/document_database.h"
#include "../host_internal.h"
#include "export_ids.h"
#include "export_registrations.h"
#include "host/doc_upkeep.h"
#include "host/page_item.h"

namespace host::exp {
namespace {

// CanRearrange answers 1 only when three things hold: the item's database is a document database
// with an item record for the UID, that record is not locked, and the item offers IDrawableItem.
// Any other case, a foreign database or an unknown UID included, gives 0.
class FrameContentUtilsImpl final : public CPMUnknown<IFrameContentUtils> {
public:
    using CPMUnknown::CPMUnknown;
    int32_t CanRearrange(const UIDRef& item) const override {
        const doc::DocumentDatabase* db = doc::AsDocument(item.GetDataBase());
        const doc::ItemRecord* record = db != nullptr ? db->Get<doc::ItemRecord>(item.GetUID()) : nullptr;
        InterfacePtr<IDrawableItem> drawable(item, IID_IDRAWABLEITEM);
        const int32_t answer = record != nullptr && drawable && !record->locked ? 1 : 0;
        TraceEvent("utils", "item " + std::to_string(item.GetUID().Get()) + " can be rearranged: " +
                                std::to_string(answer));
        return answer;
    }
    // Only traces the frame count and reports 0; the three int arguments are not read and no frame
    // is changed.
    int32_t FitContentToFrames(const UIDList& frames, int32_t, int32_t, int32_t) override {
        TraceEvent("utils", "fit content to " + std::to_string(frames.Length()) + " frames");
        return 0;
    }
};

class KeepListUtilsImpl final : public CPMUnknown<IKeepListUtils> {
public:
    using CPMUnknown::CPMUnknown;
    // A null list is left alone. Otherwise the list is first reset to an empty one on db, so a
    // database that is not a document yields an empty list; then every record of class
    // kGroupItemBoss whose item record is locked is appended, in the order Records() yields them.
    void GetKeepList(IDataBase* db, UIDList* items) const override {
        if (items == nullptr) return;
        *items = UIDList(db);
        const doc::DocumentDatabase* doc = doc::AsDocument(db);
        if (doc != nullptr) {
            for (const auto& [uid, record] : doc->Records()) {
                const auto* item = std::get_if<doc::ItemRecord>(&record.data);
                if (record.cls == kGroupItemBoss && item != nullptr && item->locked) items->Append(uid);
            }
        }
        TraceEvent("utils", "keep list of " + std::to_string(items->Length()) + " items");
    }
};

class DocRecomposeImpl final : public CPMUnknown<IDocRecompose> {
public:
    using CPMUnknown::CPMUnknown;
    void Recompose() override { TraceEvent("document", "recompose"); }
};

class DocLinkCleanupImpl final : public CPMUnknown<IDocLinkCleanup> {
public:
    using CPMUnknown::CPMUnknown;
    void PurgeUnusedLinks() override { TraceEvent("document", "purge unused links"); }
};

}  // namespace

// Each entry pairs a class with its ID from export_ids.h; export_classes.cpp binds the same IDs to
// the utility and document bosses.
void RegisterDocUpkeepImplementations(IImplementationRegistry& registry) {
    registry.Add(MakeRegistrationEntry<FrameContentUtilsImpl>(kFrameContentUtilsImpl));
    registry.Add(MakeRegistrationEntry<KeepListUtilsImpl>(kKeepListUtilsImpl));
    registry.Add(MakeRegistrationEntry<DocRecomposeImpl>(kDocRecomposeImpl));
    registry.Add(MakeRegistrationEntry<DocLinkCleanupImpl>(kDocLinkCleanupImpl));
}

}  // namespace host::exp
