#include "run/page_runs.h"

#include <array>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "common/export_settings.h"
#include "common/page_item_helpers.h"
#include "host/arranger.h"
#include "host/cmd_utils.h"
#include "host/command_data.h"
#include "host/doc_upkeep.h"
#include "host/document.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/layer.h"
#include "host/page_item.h"
#include "host/session.h"
#include "host/spread.h"
#include "module/outbound_questions.h"
#include "record/replaced_bounds.h"
#include "run/export_run.h"
#include "run/replacement_frames.h"
#include "run/run_rule.h"
#include "run/run_state.h"

namespace plenwise {
namespace {

using host::InterfacePtr;
using host::UIDList;
using host::UIDRef;

constexpr std::array kRunLeafClasses{host::kFrameItemBoss};
constexpr std::array kGroupedTextClasses{host::kTextFrameItemBoss};
constexpr std::array kDrawnLeafClasses{host::kFrameItemBoss, host::kTextFrameItemBoss};

bool IsVariableItem(const UIDRef& item) { return IsItemMarked(item) || IsItemVariable(item); }

host::ErrorCode DeleteItems(const UIDList& items) {
    InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kDeleteItemsCmdBoss));
    if (!command) return host::kFailure;
    command->SetItemList(items);
    return host::CmdUtils::ProcessCommand(command.get());
}

// Every item the run file must draw: each run item with what draws it, once.
UIDList ExportList(const UIDList& run) {
    UIDList list(run.GetDataBase());
    CollectDescendantsOnce(run, 0, run.Length() - 1, list);
    return list;
}

enum class RunExport { kWritten, kFailed, kNotNameable };

// Names and exports the run's file. A run whose name cannot be made, or
// which the record could not name in full, is not written at all: a cut path
// would name another file.
RunExport ExportRunItems(host::IDocument* document, int32_t pageIndex, const UIDList& run) {
    OptimiserRunState& state = RunState();
    if (!BuildRunFileName(document, &state.runFilePath)) return RunExport::kNotNameable;
    if (state.placeExportedFile == 0 && std::strlen(state.runFilePath) >= kPathFieldBytes)
        return RunExport::kNotNameable;
    const UIDList exportList = ExportList(run);
    const int32_t page = pageIndex;
    const PageIndexList pages{1, &page};
    const host::IDFile file(state.runFilePath);
    int16_t status = 0;
    CurrentRunExporter()(document, &pages, &exportList, &file, 0, kDocumentPages, 0, &status);
    return status == 0 ? RunExport::kWritten : RunExport::kFailed;
}

// Where the host carries the page's items when the page is a staging page:
// the record's bounds are stored where the frame will stand.
host::PMPoint RecordShiftOf(host::IDocument* document, int32_t pageIndex) {
    const OptimiserRunState& state = RunState();
    if (state.recordShifts.empty()) return {};
    const auto found = state.recordShifts.find(PageUIDOf(document, kDocumentPages, pageIndex, 0).Get());
    return found != state.recordShifts.end() ? found->second : host::PMPoint{};
}

// Closes the run; its items join `replaced` only when the file, the frame and
// the record all came about (true). A file no frame stands for is not left
// behind.
bool CloseRun(host::IDocument* document, int32_t pageIndex, const UIDList& run, const UIDRef& boundary,
              UIDList& replaced) {
    OptimiserRunState& state = RunState();
    const RunExport exported = ExportRunItems(document, pageIndex, run);
    if (exported == RunExport::kFailed) state.abortFlag = 1;
    if (exported != RunExport::kWritten) return false;
    const UIDRef frame = state.placeExportedFile != 0
                             ? CreatePlacedRunFrame(document, pageIndex, state.runFilePath)
                             : CreateEmptyRunFrame(document, pageIndex);
    if (frame.IsNil()) {
        DeletePathFile(&state.runFilePath);
        return false;
    }
    ClearFrameGraphics(frame);
    if (StoreReplacedBounds(frame, state.runFilePath, &run, RecordShiftOf(document, pageIndex)) != 1) {
        DeleteItems(UIDList(frame));
        DeletePathFile(&state.runFilePath);
        return false;
    }
    replaced.Append(run);
    SendFrameBehind(frame, boundary);
    return true;
}

// A run's frame goes right behind the top-level item that holds its
// boundary: behind the whole group when the boundary is a group's member.
// Whatever stays of that group then stands in front of the frame, so a run
// item in front of such a staying item would end up behind it (a static
// sticker between a record's photo and the record's name, all in one group).
// Such run items stay out of the run, where they are; one left out stays in
// its turn, so the run is checked back to front. Without groups nothing
// stays between the boundary and a run item that it overlaps.
void KeepGroupStacking(const LayerPageItems& page, const std::vector<uint8_t>& replacedHere, PassOutcome& outcome) {
    if (outcome.boundary < 0 || page.groupStart.empty() || outcome.run.empty()) return;
    const int32_t first = page.groupStart[static_cast<size_t>(outcome.boundary)];
    std::vector<uint8_t> inRun(page.bounds.size(), 0);
    for (int32_t r : outcome.run) inRun[static_cast<size_t>(r)] = 1;
    std::vector<int32_t> kept;
    kept.reserve(outcome.run.size());
    for (int32_t r : outcome.run) {
        const host::PMRect& bounds = page.bounds[static_cast<size_t>(r)];
        bool covered = false;
        for (int32_t x = first; x < r && !covered; ++x)
            covered = inRun[static_cast<size_t>(x)] == 0 && replacedHere[static_cast<size_t>(x)] == 0 &&
                      host::Intersect(page.bounds[static_cast<size_t>(x)], bounds);
        if (covered)
            inRun[static_cast<size_t>(r)] = 0;
        else
            kept.push_back(r);
    }
    outcome.run.swap(kept);
}

UIDList ListOf(host::IDataBase* db, const UIDList& page, const std::vector<int32_t>& positions) {
    UIDList list(db);
    list.Reserve(static_cast<int32_t>(positions.size()));
    for (int32_t p : positions) list.Append(page.At(p));
    return list;
}

void RunPage(host::IDocument* document, int32_t pageIndex, const LayerPageItems& page, UIDList& replaced) {
    const UIDList& items = page.items;
    host::IDataBase* db = items.GetDataBase();
    RunRule rule(page.bounds);
    std::vector<int32_t> candidates(static_cast<size_t>(items.Length()));
    for (int32_t i = 0; i < items.Length(); ++i) candidates[static_cast<size_t>(i)] = i;
    // An item that stays in the document keeps its place in the stacking
    // order, as a variable one does: a run it covers goes behind it.
    const auto isVariable = [&](int32_t p) {
        return page.mayJoin[static_cast<size_t>(p)] == 0 || IsVariableItem(items.GetRef(p));
    };
    const auto aborted = [] { return RunState().abortFlag != 0; };
    PassOutcome outcome;
    // Per item: replaced by a run of this page.
    std::vector<uint8_t> replacedHere(page.groupStart.empty() ? 0 : candidates.size(), 0);
    for (;;) {
        rule.Pass(candidates, isVariable, aborted, outcome);
        if (outcome.aborted || outcome.run.empty()) return;
        KeepGroupStacking(page, replacedHere, outcome);
        if (!outcome.run.empty()) {
            const UIDRef boundary = outcome.boundary >= 0 ? items.GetRef(outcome.boundary) : host::kInvalidUIDRef;
            if (CloseRun(document, pageIndex, ListOf(db, items, outcome.run), boundary, replaced) &&
                !replacedHere.empty())
                for (int32_t r : outcome.run) replacedHere[static_cast<size_t>(r)] = 1;
        }
        if (outcome.deferred.empty()) return;
        candidates.swap(outcome.deferred);
    }
}

// The top-level group of each group leaf collected, by UID.
using GroupOfLeaf = std::unordered_map<uint32_t, uint32_t>;

// Notes `group` as the top-level group of the list's items from `from` on.
void NoteGroup(const UIDList& list, int32_t from, host::UID group, GroupOfLeaf& groupOf) {
    for (int32_t i = from; i < list.Length(); ++i) groupOf[list.At(i).Get()] = group.Get();
}

// Per position of the sorted page list, where its top-level group starts.
std::vector<int32_t> GroupStarts(const UIDList& list, const GroupOfLeaf& groupOf) {
    std::vector<int32_t> starts(static_cast<size_t>(list.Length()));
    uint32_t group = 0;
    int32_t start = 0;
    for (int32_t i = 0; i < list.Length(); ++i) {
        const auto found = groupOf.find(list.At(i).Get());
        const uint32_t here = found != groupOf.end() ? found->second : 0;
        if (here == 0 || here != group) start = i;
        group = here;
        starts[static_cast<size_t>(i)] = start;
    }
    return starts;
}

// Appends the drawn leaves of a group or the item itself (frames and text
// frames; guides and notes never print).
void AppendDrawnLeaves(const UIDRef& item, host::ClassID cls, UIDList& list) {
    if (cls == host::kGroupItemBoss)
        CollectGroupLeavesOf(item, list, kDrawnLeafClasses);
    else if (cls == host::kFrameItemBoss || cls == host::kTextFrameItemBoss)
        list.Append(item.GetUID());
}

// Appends the drawn leaves on the layer, of the spread's other pages and of
// its pasteboard, that reach into the page's output area: the page shows
// them, so they stand among its runs. `onPage` is the page's own items.
void AppendItemsReachingPage(const host::ISpread& spread, int32_t position, const UIDRef& layerRef,
                             const UIDList& onPage, UIDList& standing, GroupOfLeaf& groupOf) {
    host::IDataBase* db = onPage.GetDataBase();
    const host::PMRect area = PageOutputArea(UIDRef(db, spread.GetNthPageUID(position)));
    UIDList around(db);
    spread.GetItemsOnPage(position, &around, false, true, true);
    for (int32_t q = 0; q < spread.GetNumPages(); ++q)
        if (q != position) spread.GetItemsOnPage(q, &around, false, false, true);
    std::unordered_set<uint32_t> own;
    for (host::UID uid : onPage) own.insert(uid.Get());
    UIDList leaves(db);
    for (int32_t i = 0; i < around.Length(); ++i) {
        const UIDRef item = around.GetRef(i);
        if (own.count(item.GetUID().Get()) != 0 || !IsOnLayer(item, layerRef)) continue;
        leaves.Clear();
        const host::ClassID cls = db->GetClass(item.GetUID());
        AppendDrawnLeaves(item, cls, leaves);
        for (host::UID leaf : leaves) {
            if (!host::Intersect(GetItemPaintedBoundsInSpread(UIDRef(db, leaf)), area)) continue;
            standing.Append(leaf);
            if (cls == host::kGroupItemBoss) groupOf[leaf.Get()] = item.GetUID().Get();
        }
    }
}

bool ReachesAny(const host::PMRect& bounds, const std::vector<host::PMRect>& areas) {
    for (const host::PMRect& area : areas)
        if (host::Intersect(bounds, area)) return true;
    return false;
}

}  // namespace

bool IsOnLayer(const UIDRef& item, const UIDRef& layerRef) {
    InterfacePtr<host::IHierarchy> hierarchy(item, host::IID_IHIERARCHY);
    if (!hierarchy) return false;
    InterfacePtr<host::ISpreadLayer> spreadLayer(UIDRef(item.GetDataBase(), hierarchy->GetLayerUID()),
                                                 host::IID_ISPREADLAYER);
    if (!spreadLayer) return false;
    return item.GetDataBase() == layerRef.GetDataBase() && spreadLayer->GetDocLayerUID() == layerRef.GetUID();
}

bool CollectLayerPageItems(host::IDocument* document, int32_t pageIndex, const UIDRef& layerRef, UIDList& items) {
    LayerPageItems page;
    const bool found = CollectLayerPageItems(document, pageIndex, layerRef, page);
    items = UIDList(page.items.GetDataBase());
    for (int32_t i = 0; i < page.items.Length(); ++i)
        if (page.mayJoin[static_cast<size_t>(i)] != 0) items.Append(page.items.At(i));
    return found;
}

bool CollectLayerPageItems(host::IDocument* document, int32_t pageIndex, const UIDRef& layerRef,
                           LayerPageItems& page) {
    host::IDataBase* db = host::GetDataBase(document);
    page.items = UIDList(db);
    page.bounds.clear();
    page.mayJoin.clear();
    int32_t spreadIndex = -1;
    int32_t position = 0;
    host::ISpread* found = nullptr;
    if (!FindItemPosition(document, pageIndex, spreadIndex, position, &found)) return false;
    InterfacePtr<host::ISpread> spread(found);
    if (!spread) return false;
    UIDList work(db);
    spread->GetItemsOnPage(position, &work, false, false, true);
    std::vector<host::UID> kept;
    UIDList leaves(db);
    GroupOfLeaf groupOf;
    // Printable items on the layer that cannot join a run: text frames in
    // groups, and what other pages and the pasteboard reach in with.
    UIDList standing(db);
    // Back to front as the walk goes; leaves are not tested again.
    for (int32_t i = work.Length() - 1; i >= 0; --i) {
        const UIDRef item = work.GetRef(i);
        if (!IsOnLayer(item, layerRef)) continue;
        const host::ClassID cls = db->GetClass(item.GetUID());
        if (cls == host::kGroupItemBoss) {
            const int32_t leavesBefore = leaves.Length();
            const int32_t standingBefore = standing.Length();
            CollectGroupLeavesOf(item, leaves, kRunLeafClasses);
            CollectGroupLeavesOf(item, standing, kGroupedTextClasses);
            NoteGroup(leaves, leavesBefore, item.GetUID(), groupOf);
            NoteGroup(standing, standingBefore, item.GetUID(), groupOf);
            continue;
        }
        if (cls == host::kFrameItemBoss || cls == host::kTextFrameItemBoss) kept.push_back(item.GetUID());
    }
    UIDList list(db);
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) list.Append(*it);
    list.Append(leaves);
    for (int32_t i = 0; i < list.Length(); ++i) {
        InterfacePtr<host::IItemState> state(list.GetRef(i), host::IID_IITEMSTATE);
        if (!state || state->GetState(0, 0) == 0) continue;
        InterfacePtr<host::ICommand> clear(host::CmdUtils::CreateCommand(host::kSetItemStateCmdBoss));
        InterfacePtr<host::IBoolData> data(clear.get(), host::IID_IBOOLDATA);
        if (!clear || !data) continue;
        data->Set(false);
        clear->SetItemList(UIDList(list.GetRef(i)));
        host::CmdUtils::ProcessCommand(clear.get());
    }

    // The run file covers this page's output area only, and the other pages
    // of the spread show what reaches into theirs.
    std::vector<host::PMRect> otherAreas;
    for (int32_t q = 0; q < spread->GetNumPages(); ++q)
        if (q != position) otherAreas.push_back(PageOutputArea(UIDRef(db, spread->GetNthPageUID(q))));
    AppendItemsReachingPage(*spread, position, layerRef, work, standing, groupOf);

    std::unordered_set<uint32_t> candidates;
    for (host::UID uid : list) candidates.insert(uid.Get());
    list.Append(standing);
    host::Arranger(&list).SortItemsBackToFront();
    page.items.Append(list);
    page.bounds.reserve(static_cast<size_t>(list.Length()));
    page.mayJoin.reserve(static_cast<size_t>(list.Length()));
    for (int32_t i = 0; i < list.Length(); ++i) {
        const host::PMRect bounds = GetItemPaintedBoundsInSpread(list.GetRef(i));
        page.bounds.push_back(bounds);
        // An item reaching another page cannot go into this page's run file.
        page.mayJoin.push_back(candidates.count(list.At(i).Get()) != 0 && !ReachesAny(bounds, otherAreas) ? 1 : 0);
    }
    page.groupStart.clear();
    if (!groupOf.empty()) page.groupStart = GroupStarts(list, groupOf);
    return true;
}

void DeleteReplacedItems(host::IDocument* document, const UIDList& replaced) {
    if (replaced.IsEmpty() || host::GetDataBase(document) == nullptr) return;
    if (DeleteItems(replaced) != host::kSuccess) return;
    InterfacePtr<host::IDocLinkCleanup> cleanup(document, host::IID_IDOCLINKCLEANUP);
    if (cleanup) cleanup->PurgeUnusedLinks();
}

int16_t OptimisePageRuns(host::IDocument* document, int32_t pageCount, const UIDRef& layerRef) {
    OptimiserRunState& state = RunState();
    UIDList replaced(host::GetDataBase(document));
    LayerPageItems page;
    // The flattener preset is found once for the pass, not once per page.
    FlattenerPresetLookup flattener(JobExportOptions().flattenerStyle);
    state.placedFiles.merge(PlacedFilePaths(document));
    for (int32_t p = 0; p < pageCount && state.abortFlag == 0; ++p) {
        ApplyExportOptions(p, state.exportPrefsFlag != 0, flattener);
        CollectLayerPageItems(document, p, layerRef, page);
        RunPage(document, p, page, replaced);
    }
    DeleteReplacedItems(document, replaced);
    return 0;
}

}  // namespace plenwise
