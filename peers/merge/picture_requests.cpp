#include "picture_requests.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "driver_link.h"
#include "host/arranger.h"
#include "host/geometry.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/page_item_utils.h"
#include "host/page_list.h"
#include "host/script_args.h"
#include "host/session.h"
#include "kvn/driver_messages.h"
#include "request_fields.h"
#include "kvn/memory_service.h"

namespace kvn_merge {
namespace {


// The item's bounds in its spread's coordinates; empty without geometry.
host::PMRect SpreadBounds(const host::UIDRef& item) {
    host::InterfacePtr<host::IGeometry> geometry(item, host::IID_IGEOMETRY);
    if (!geometry) return {};
    host::PMMatrix m;
    host::InnerToArbitraryParentMatrix(&m, geometry.get(), nullptr);
    return geometry->GetBoundingBox(m);
}

// An item of the job's document (the template or its merged pages).
bool IsDocumentItem(const MergeSession& s, const host::UIDRef& item) {
    const host::UIDRef& document = s.engine.Document();
    return document.GetDataBase() != nullptr && item.GetDataBase() == document.GetDataBase() && item.ExistsInDB() &&
           item.GetUID() != document.GetUID();
}

int32_t PageOf(const host::UIDRef& item) {
    host::IDataBase* db = item.GetDataBase();
    host::InterfacePtr<host::IPageList> pages(host::UIDRef(db, db->GetRootUID()), host::IID_IPAGELIST);
    host::InterfacePtr<host::IHierarchy> hierarchy(item, host::IID_IHIERARCHY);
    host::InterfacePtr<host::IOwnerPageUtils> owner(
        static_cast<host::IOwnerPageUtils*>(host::UtilsBoss::QueryUtils(host::IID_IOWNERPAGEUTILS)));
    if (!pages || !hierarchy || !owner) return -1;
    return pages->GetPageIndex(owner->GetOwnerPageUID(hierarchy.get()));
}

// 575: P 584 -> the item. A merged picture answers 0: its file in a memory
// block at P 592, its content's class at P 600, the content's bounds
// relative to the frame's top-left at P 608, the content's four transform
// values at P 616-640, and at P 648 1 (resolved now) or 0 (after the page)
// under the job's "pendingPictures".
void PictureQuery(MergeSession& s, ParameterBlock& block) {
    const auto* item = Out<const host::UIDRef>(block, 584);
    const MergedPicture* picture = item != nullptr ? s.engine.FindPicture(item->GetUID()) : nullptr;
    if (picture == nullptr) return Answer(block, 1);
    if (auto** name = Out<char*>(block, 592)) {
        host::InterfacePtr<kvn::IKVNMemory> memory(host::GetExecutionContextSession(), kvn::IID_IKVNMEMORY);
        auto* path = memory ? static_cast<char*>(memory->Allocate(static_cast<uint32_t>(picture->file.size() + 1)))
                            : nullptr;
        if (path != nullptr) std::memcpy(path, picture->file.c_str(), picture->file.size() + 1);
        *name = path;
    }
    host::IDataBase* db = item->GetDataBase();
    const host::UIDRef content(db, picture->content);
    Put<int32_t>(block, 600, static_cast<int32_t>(db->GetClass(picture->content).Get()));
    // The geometry is worked out only for a sender that asks for it: most
    // ask whether the item is a merged picture and nothing more.
    if (auto* offset = Out<host::PMRect>(block, 608)) {
        host::PMRect bounds = SpreadBounds(content);
        const host::PMRect frameBounds = SpreadBounds(host::UIDRef(db, picture->frame));
        bounds.MoveRel(-frameBounds.Left(), -frameBounds.Top());
        *offset = bounds;
    }
    if (Out<double>(block, 616) != nullptr || Out<double>(block, 624) != nullptr ||
        Out<double>(block, 632) != nullptr || Out<double>(block, 640) != nullptr) {
        host::InterfacePtr<host::ITransformValues> transform(content, host::IID_ITRANSFORMVALUES);
        Put<double>(block, 616, transform ? transform->GetScaleX() : 1.0);
        Put<double>(block, 624, transform ? transform->GetScaleY() : 1.0);
        Put<double>(block, 632, transform ? transform->GetRotationAngle() : 0.0);
        Put<double>(block, 640, transform ? transform->GetSkewAngle() : 0.0);
    }
    Put<int16_t>(block, 648, s.job.pendingPictures ? 0 : 1);
    Answer(block, 0);
}

// 587: P 584 -> the item. Every item of the job's document answers 0, with
// 1 at P 592 for a merged picture and 0 for the rest.
void PictureKind(MergeSession& s, ParameterBlock& block) {
    const auto* item = Out<const host::UIDRef>(block, 584);
    if (item == nullptr || !IsDocumentItem(s, *item)) return Answer(block, 1);
    Put<int16_t>(block, 592, s.engine.FindPicture(item->GetUID()) != nullptr ? 1 : 0);
    Answer(block, 0);
}

// 588: P 584 the document, P 592 -> a UIDList: the job's PostScript frames
// that the document holds are appended.
void PostScriptFrames(MergeSession& s, ParameterBlock& block) {
    auto* frames = Out<host::UIDList>(block, 592);
    if (frames == nullptr || !s.jobLoaded) return Answer(block, 1);
    host::IDataBase* db = s.engine.Document().GetDataBase();
    for (const auto& [uid, kind] : s.job.postScriptFrames)
        if (db != nullptr && host::UIDRef(db, host::UID{uid}).ExistsInDB()) frames->Append(host::UID{uid});
    Answer(block, 0);
}

// 589: P 584 -> the frame list of 588, P 100 kind, P 104 and P 108 the
// first and last page index, P 592 -> a UIDList that receives the frames of
// that kind on those pages, by page, then back to front.
void PostScriptFramesInRange(MergeSession& s, ParameterBlock& block) {
    const auto* frames = Out<const host::UIDList>(block, 584);
    auto* selected = Out<host::UIDList>(block, 592);
    if (frames == nullptr || selected == nullptr) return Answer(block, 1);
    const int32_t kind = Long(block, 100);
    const int32_t first = Long(block, 104);
    const int32_t last = Long(block, 108);
    struct Found {
        host::UIDRef ref;
        int32_t page;
    };
    std::vector<Found> found;
    for (int32_t i = 0; i < frames->Length(); ++i) {
        const auto it = s.job.postScriptFrames.find(frames->At(i).Get());
        if (it == s.job.postScriptFrames.end() || it->second != kind) continue;
        const host::UIDRef ref = frames->GetRef(i);
        const int32_t page = PageOf(ref);
        if (page >= first && page <= last) found.push_back({ref, page});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.page != b.page ? a.page < b.page : host::Arranger::IsLessThan(a.ref, b.ref);
    });
    for (const Found& f : found) selected->Append(f.ref.GetUID());
    Answer(block, 0);
}

}  // namespace

bool HandlePictureRequest(MergeSession& session, ParameterBlock& block) {
    using Handler = void (*)(MergeSession&, ParameterBlock&);
    Handler handle = nullptr;
    switch (block.opcode) {
        case 575: handle = PictureQuery; break;
        case 587: handle = PictureKind; break;
        case 588: handle = PostScriptFrames; break;
        case 589: handle = PostScriptFramesInRange; break;
        default: return false;
    }
    block.status = 0;
    handle(session, block);
    return true;
}

void AfterRequest(MergeSession& s, const ParameterBlock& block) {
    if (s.requestObserver) s.requestObserver(block.opcode);
    if (!s.jobLoaded || s.job.cancelInsideOpcode == 0 || block.opcode != s.job.cancelInsideOpcode) return;
    if (++s.cancelHookRequests != s.job.cancelInsideCount) return;
    s.cancelSent = true;
    const auto cancel = static_cast<uint8_t>(s.job.cancelByte);
    kvn::DriverMessage message(kvn::kDriverJobStatus);
    kvn::FillJobStatus(message, kvn::JobStatusQuery{.cancel = &cancel});
    SendToDriver(s, &message.block);
}

}  // namespace kvn_merge
