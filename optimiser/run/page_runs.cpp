#include "run/page_runs.h"

#include <array>
#include <cstring>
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
    std::unordered_set<uint32_t> seen;
    UIDList tree(run.GetDataBase());
    for (int32_t i = 0; i < run.Length(); ++i) {
        tree.Clear();
        CollectDescendants(run.GetRef(i), tree);
        for (host::UID uid : tree)
            if (seen.insert(uid.Get()).second) list.Append(uid);
    }
    return list;
}

enum class RunExport { kWritten, kFailed, kNotNameable };

// Names and exports the run's file. A file the record could not name in full
// is not written at all: a cut path would name another file.
RunExport ExportRunItems(host::IDocument* document, int32_t pageIndex, const UIDList& run) {
    OptimiserRunState& state = RunState();
    BuildRunFileName(document, &state.runFilePath);
    if (state.placeExportedFile == 0 &&
        (state.runFilePath == nullptr || std::strlen(state.runFilePath) >= kPathFieldBytes))
        return RunExport::kNotNameable;
    const UIDList exportList = ExportList(run);
    const int32_t page = pageIndex;
    const PageIndexList pages{1, &page};
    const host::IDFile file(state.runFilePath != nullptr ? state.runFilePath : "");
    int16_t status = 0;
    CurrentRunExporter()(document, &pages, &exportList, &file, 0, kDocumentPages, 0, &status);
    return status == 0 ? RunExport::kWritten : RunExport::kFailed;
}

// Closes the run; its items join `replaced` only when the file, the frame and
// the record all came about.
void CloseRun(host::IDocument* document, int32_t pageIndex, const UIDList& run, const UIDRef& boundary,
              UIDList& replaced) {
    OptimiserRunState& state = RunState();
    const RunExport exported = ExportRunItems(document, pageIndex, run);
    if (exported == RunExport::kFailed) state.abortFlag = 1;
    if (exported != RunExport::kWritten) return;
    const UIDRef frame = state.placeExportedFile != 0
                             ? CreatePlacedRunFrame(document, pageIndex, state.runFilePath)
                             : CreateEmptyRunFrame(document, pageIndex);
    if (frame.IsNil()) return;
    ClearFrameGraphics(frame);
    if (StoreReplacedBounds(frame, state.runFilePath, &run) != 1) {
        DeleteItems(UIDList(frame));
        return;
    }
    replaced.Append(run);
    SendFrameBehind(frame, boundary);
}

UIDList ListOf(host::IDataBase* db, const UIDList& page, const std::vector<int32_t>& positions) {
    UIDList list(db);
    list.Reserve(static_cast<int32_t>(positions.size()));
    for (int32_t p : positions) list.Append(page.At(p));
    return list;
}

void RunPage(host::IDocument* document, int32_t pageIndex, const UIDList& items, UIDList& replaced) {
    host::IDataBase* db = items.GetDataBase();
    std::vector<host::PMRect> bounds;
    bounds.reserve(static_cast<size_t>(items.Length()));
    for (int32_t i = 0; i < items.Length(); ++i) bounds.push_back(GetItemBoundsInSpread(items.GetRef(i)));
    RunRule rule(bounds);
    std::vector<int32_t> candidates(static_cast<size_t>(items.Length()));
    for (int32_t i = 0; i < items.Length(); ++i) candidates[static_cast<size_t>(i)] = i;
    const auto isVariable = [&](int32_t p) { return IsVariableItem(items.GetRef(p)); };
    const auto aborted = [] { return RunState().abortFlag != 0; };
    PassOutcome outcome;
    for (;;) {
        rule.Pass(candidates, isVariable, aborted, outcome);
        if (outcome.aborted || outcome.run.empty()) return;
        const UIDRef boundary = outcome.boundary >= 0 ? items.GetRef(outcome.boundary) : host::kInvalidUIDRef;
        CloseRun(document, pageIndex, ListOf(db, items, outcome.run), boundary, replaced);
        if (outcome.deferred.empty()) return;
        candidates.swap(outcome.deferred);
    }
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
    host::IDataBase* db = host::GetDataBase(document);
    items = UIDList(db);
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
    // Back to front as the walk goes; leaves are not tested again.
    for (int32_t i = work.Length() - 1; i >= 0; --i) {
        const UIDRef item = work.GetRef(i);
        if (!IsOnLayer(item, layerRef)) continue;
        const host::ClassID cls = db->GetClass(item.GetUID());
        if (cls == host::kGroupItemBoss) {
            CollectGroupLeavesOf(item, leaves, kRunLeafClasses);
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
    host::Arranger(&list).SortItemsBackToFront();
    items.Append(list);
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
    UIDList items;
    // The flattener preset is found once for the pass, not once per page.
    FlattenerPresetLookup flattener(JobExportOptions().flattenerStyle);
    for (int32_t p = 0; p < pageCount && state.abortFlag == 0; ++p) {
        ApplyExportOptions(p, state.exportPrefsFlag != 0, flattener);
        CollectLayerPageItems(document, p, layerRef, items);
        RunPage(document, p, items, replaced);
    }
    DeleteReplacedItems(document, replaced);
    return 0;
}

}  // namespace plenwise
