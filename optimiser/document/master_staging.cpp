/*
 * Moves master-spread artwork through the optimiser's page runs and back. StageMasterSpreads takes
 * each master that has items, none of them hidden on a page, and appends a staging spread of
 * master-sized pages with that master applied. It overrides the master items onto those pages,
 * takes the master off, lists the spread and records page offsets in RunState().recordShifts.
 * ReturnStagedMasters later carries each spread's items onto its master, deleting the master's
 * former items only after that move succeeds. DropStagedMasters only deletes the spreads; both
 * empty the list and the shift map, so one must follow each StageMasterSpreads.
 */
#include "document/master_staging.h"

#include <algorithm>
#include <new>

#include "document/document_pass.h"
#include "host/cmd_utils.h"
#include "host/command_data.h"
#include "host/doc_upkeep.h"
#include "host/document.h"
#include "host/host_ids.h"
#include "host/page_item_utils.h"
#include "host/page_list.h"
#include "host/script_args.h"
#include "host/session.h"
#include "host/spread.h"
#include "run/page_runs.h"
#include "run/replacement_frames.h"
#include "run/run_state.h"

namespace plenwise {
namespace {

using host::InterfacePtr;
using host::UIDList;
using host::UIDRef;

// Capacity of the first heap array, taken once the single in-place entry is full; growth after
// that multiplies by 3/2.
constexpr int32_t kFirstHeapEntries = 8;

// Returns kInvalidUIDRef for a missing master list or any index outside 0..count-1, so callers may
// pass an unchecked index and test IsNil.
UIDRef MasterSpreadRef(host::IDocument* document, int32_t index) {
    InterfacePtr<host::IMasterSpreadList> masters(document, host::IID_IMASTERSPREADLIST);
    if (!masters || index < 0 || index >= masters->GetMasterSpreadCount()) return host::kInvalidUIDRef;
    return UIDRef(host::GetDataBase(document), masters->GetNthMasterSpreadUID(index));
}

// An empty pointer when the index is out of range, so every caller null-checks the spread before
// using it.
InterfacePtr<host::ISpread> MasterSpread(host::IDocument* document, int32_t index) {
    const UIDRef master = MasterSpreadRef(document, index);
    if (master.IsNil()) return InterfacePtr<host::ISpread>();
    return InterfacePtr<host::ISpread>(master, host::IID_ISPREAD);
}

// Returns 0 when the document has no spread list; AddStagingSpread then sees a count that did not
// grow by one.
int32_t SpreadCount(host::IDocument* document) {
    InterfacePtr<host::ISpreadList> spreads(document, host::IID_ISPREADLIST);
    return spreads ? spreads->GetSpreadCount() : 0;
}

// Page UIDs in spread order. The list is empty, in the ref's database, when the ref has no
// ISpread.
UIDList PagesOf(const UIDRef& spreadRef) {
    UIDList pages(spreadRef.GetDataBase());
    InterfacePtr<host::ISpread> spread(spreadRef, host::IID_ISPREAD);
    if (spread)
        for (int32_t p = 0; p < spread->GetNumPages(); ++p) pages.Append(spread->GetNthPageUID(p));
    return pages;
}

// Applies `master` to every page in `pages` through one host command. DetachStagedMasterItems
// passes UIDRef::gNull here to take the master off. Returns kFailure without processing when the
// command or its data is missing.
host::ErrorCode ApplyMaster(const UIDList& pages, const UIDRef& master) {
    InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kApplyMasterCmdBoss));
    InterfacePtr<host::IApplyMasterCmdData> data(command.get(), host::IID_IAPPLYMASTERCMDDATA);
    if (!command || !data) return host::kFailure;
    data->Set(master, true);
    command->SetItemList(pages);
    return host::CmdUtils::ProcessCommand(command.get());
}

host::ErrorCode DeleteSpread(const UIDRef& spread) {
    InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kDeleteSpreadCmdBoss));
    if (!command) return host::kFailure;
    // The pointer data is set to null when the command has it; otherwise the command runs without
    // it.
    InterfacePtr<host::IPointerData> data(command.get(), host::IID_IPOINTERDATA);
    if (data) data->Set(nullptr);
    command->SetItemList(UIDList(spread));
    return host::CmdUtils::ProcessCommand(command.get());
}

// The host carries staging page p's items back onto master page p (its last
// page when it has fewer), moved by the difference of the two pages' corners.
void NoteRecordShifts(host::IDocument* document, const UIDRef& staging, int32_t masterIndex) {
    InterfacePtr<host::ISpread> master = MasterSpread(document, masterIndex);
    const UIDList pages = PagesOf(staging);
    // Nothing is recorded for a master without pages, as there is no page to measure against.
    if (!master || master->GetNumPages() < 1) return;
    host::IDataBase* db = staging.GetDataBase();
    for (int32_t p = 0; p < pages.Length(); ++p) {
        const host::PMRect from = PageBounds(pages.GetRef(p));
        // Staging pages past the master's last page are measured against that last page. With 3
        // staging pages and 2 master pages, staging page 2 uses master page 1.
        const host::PMRect to = PageBounds(UIDRef(db, master->GetNthPageUID(std::min(p, master->GetNumPages() - 1))));
        // Worked example: staging page corner (1200, 0) and master page corner (0, 0) give the
        // shift (-1200, 0).
        const host::PMPoint shift{to.Left() - from.Left(), to.Top() - from.Top()};
        // Keyed by the staging page's UID value. Pages that already line up get no entry, so a
        // missing key means no shift.
        if (shift.x != 0 || shift.y != 0) RunState().recordShifts[pages.At(p).Get()] = shift;
    }
}

// Gathers every master page's items into one list in the document's database. The list is empty
// when the master index is invalid.
UIDList MasterItems(host::IDocument* document, int32_t masterIndex) {
    UIDList items(host::GetDataBase(document));
    InterfacePtr<host::ISpread> master = MasterSpread(document, masterIndex);
    if (!master) return items;
    UIDList page(items.GetDataBase());
    for (int32_t p = 0; p < master->GetNumPages(); ++p) {
        // Cleared on each pass so it holds only page p's items before they are appended to the
        // whole.
        page.Clear();
        master->GetItemsOnPage(p, &page, false, false, true);
        items.Append(page);
    }
    return items;
}

// A document page has overridden an item of master spread `masterIndex`.
// Staging gives the master its optimised artwork back as new items that no
// page has overridden, so such a page would print the item it overrode
// under its own: that master keeps its items, drawn one by one.
bool HasOverriddenItems(host::IDocument* document, int32_t masterIndex) {
    const UIDRef master = MasterSpreadRef(document, masterIndex);
    InterfacePtr<host::IPageList> pages(document, host::IID_IPAGELIST);
    InterfacePtr<host::IMasterPageUtils> masterUtils(
        static_cast<host::IMasterPageUtils*>(host::UtilsBoss::QueryUtils(host::IID_IMASTERPAGEUTILS)));
    // When the master, the page list or the utils cannot be had, the answer is false and that
    // master is staged.
    if (master.IsNil() || !pages || !masterUtils) return false;
    const UIDList items = MasterItems(document, masterIndex);
    host::IDataBase* db = master.GetDataBase();
    for (int32_t p = 0; p < pages->GetPageCount(); ++p) {
        const UIDRef page(db, pages->GetNthPageUID(p));
        InterfacePtr<host::IMasterPage> pageMaster(page, host::IID_IMASTERPAGE);
        // Only document pages based on this master are checked, so a master that no page uses
        // never counts as overridden.
        if (!pageMaster || pageMaster->GetMasterSpreadUID() != master.GetUID()) continue;
        for (int32_t k = 0; k < items.Length(); ++k)
            if (masterUtils->IsMasterItemHidden(items.GetRef(k), page) != 0) return true;
    }
    return false;
}

}  // namespace

StagedMasterList::~StagedMasterList() { Free(); }

bool StagedMasterList::Append(const StagedMaster& entry) {
    // A full list grows: the first array holds 8, then capacity grows by half until the new entry
    // fits, so capacities run 1, 8, 12, 18, 27.
    if (count_ == capacity_) {
        int64_t c = entries_ == &inline_ ? kFirstHeapEntries : capacity_;
        while (c < count_ + 1) c = c * 3 / 2;
        auto* grown = new (std::nothrow) StagedMaster[static_cast<size_t>(c)];
        // On allocation failure the list is left as it was. False tells StageMasterSpreads to
        // delete the staging spread instead of listing it.
        if (grown == nullptr) return false;
        for (int32_t i = 0; i < count_; ++i) grown[i] = entries_[i];
        // The in-place entry is never deleted; only a previous heap array is.
        if (entries_ != &inline_) delete[] entries_;
        entries_ = grown;
        capacity_ = static_cast<int32_t>(c);
    }
    entries_[count_++] = entry;
    return true;
}

void StagedMasterList::Free() {
    // Returns to the single in-place entry, so a later Append or the destructor's own Free finds
    // nothing left to delete.
    if (entries_ != &inline_) delete[] entries_;
    entries_ = &inline_;
    count_ = 0;
    capacity_ = 1;
}

int32_t MasterSpreadCount(host::IDocument* document) {
    InterfacePtr<host::IMasterSpreadList> masters(document, host::IID_IMASTERSPREADLIST);
    return masters ? masters->GetMasterSpreadCount() : 0;
}

int32_t MasterSpreadPageCount(host::IDocument* document, int32_t masterIndex) {
    InterfacePtr<host::ISpread> master = MasterSpread(document, masterIndex);
    return master ? master->GetNumPages() : 0;
}

int32_t PageCount(host::IDocument* document) {
    InterfacePtr<host::IPageList> pages(document, host::IID_IPAGELIST);
    return pages ? pages->GetPageCount() : 0;
}

bool IsMasterSpreadEmpty(host::IDocument* document, int32_t masterIndex) {
    // Empty when the master has no pages, has no items or its index is invalid, since MasterItems
    // returns an empty list in each case.
    return MasterItems(document, masterIndex).IsEmpty();
}

int32_t AppendSpread(host::IDocument* document, int32_t pageCount, int32_t spreadCount, host::PMPoint pageSize) {
    InterfacePtr<host::IPageSetupPrefs> setup(document->GetDocWorkSpace(), host::IID_IPAGESETUPPREFS);
    // Returns host::kFailure when the workspace has no page setup prefs, even when pageSize alone
    // would do.
    if (!setup) return host::kFailure;
    InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kNewSpreadCmdBoss));
    InterfacePtr<host::INewSpreadCmdData> data(command.get(), host::IID_INEWSPREADCMDDATA);
    InterfacePtr<host::IIntData> master(command.get(), host::IID_INEWSPREADMASTERDATA);
    if (!command || !data) return host::kFailure;
    // pageSize is used only when both sides are positive. The {0,0} that MasterPageSize gives for
    // a missing master falls back to the document's page size.
    const host::PMPoint size = pageSize.x > 0 && pageSize.y > 0 ? pageSize : setup->GetPageSize();
    data->Set(UIDRef(host::GetDataBase(document), host::GetUID(document)), spreadCount, -1, false, pageCount, 0, 0, 0,
              size.x, size.y);
    // The master-data interface is optional on the command, and its value is set only when the
    // command has it.
    if (master) master->Set(-1);
    return host::CmdUtils::ProcessCommand(command.get());
}

namespace {

// The largest width and height of the master's pages.
host::PMPoint MasterPageSize(host::IDocument* document, int32_t masterIndex) {
    // Starts at zero, so a master with no pages or no ISpread yields {0,0}, which AppendSpread
    // replaces with the document page size.
    host::PMPoint size;
    InterfacePtr<host::ISpread> master = MasterSpread(document, masterIndex);
    if (!master) return size;
    for (int32_t p = 0; p < master->GetNumPages(); ++p) {
        const host::PMRect page = PageBounds(UIDRef(host::GetDataBase(document), master->GetNthPageUID(p)));
        // Width and height are maxed separately. Pages of 600x800 and 800x600 give 800x800, enough
        // for either page.
        size.x = std::max(size.x, page.Width());
        size.y = std::max(size.y, page.Height());
    }
    return size;
}

}  // namespace

UIDRef AddStagingSpread(host::IDocument* document, int32_t masterIndex, int32_t pageCount) {
    const int32_t before = SpreadCount(document);
    // Only a spread this command made may take the master's artwork: any
    // other last spread would lose its own items to the master. Its pages
    // are as large as the master's, so no master artwork lies beyond them.
    if (AppendSpread(document, pageCount, 1, MasterPageSize(document, masterIndex)) != host::kSuccess ||
        SpreadCount(document) != before + 1)
        return host::kInvalidUIDRef;
    InterfacePtr<host::ISpreadList> spreads(document, host::IID_ISPREADLIST);
    // The new spread is read at index `before`, the first index past the spreads that existed
    // before the append.
    const UIDRef staging(host::GetDataBase(document), spreads->GetNthSpreadUID(before));
    // On failure the spread is deleted. If that delete also fails, the spread stays and
    // StageMasterSpreads sees the raised spread count.
    if (ApplyMaster(PagesOf(staging), MasterSpreadRef(document, masterIndex)) != host::kSuccess) {
        DeleteSpread(staging);
        return host::kInvalidUIDRef;
    }
    return staging;
}

bool DetachStagedMasterItems(host::IDocument* document, const UIDRef& staging) {
    const UIDList pages = PagesOf(staging);
    InterfacePtr<host::IMasterPageUtils> masterUtils(
        static_cast<host::IMasterPageUtils*>(host::UtilsBoss::QueryUtils(host::IID_IMASTERPAGEUTILS)));
    if (!masterUtils) return false;
    // Master items are overridden onto the pages while the master is still applied, and only then
    // is the master taken off. The pages keep their copies, and the master's own artwork no longer
    // draws beneath them.
    InterfacePtr<host::ICommand> detach(
        masterUtils->CreateOverrideMasterItemsCmd(pages, 0, host::IMasterPageUtils::kOverrideAllItems));
    if (!detach || host::CmdUtils::ProcessCommand(detach.get()) != host::kSuccess) return false;
    if (ApplyMaster(pages, UIDRef::gNull) != host::kSuccess) return false;
    // Recompose runs only when the document offers IDocRecompose; its absence does not fail the
    // detach.
    InterfacePtr<host::IDocRecompose> recompose(document, host::IID_IDOCRECOMPOSE);
    if (recompose) recompose->Recompose();
    return true;
}

bool StageMasterSpreads(int32_t mode, host::IDocument* document, StagedMasterList& list) {
    // kModeWithoutMasters leaves masters alone and reports success with an empty list.
    if (mode == kModeWithoutMasters) return true;
    // Stays true unless a staging spread that could not be used is left in the document.
    bool clean = true;
    const int32_t masters = MasterSpreadCount(document);
    for (int32_t i = 0; i < masters; ++i) {
        const int32_t pages = MasterSpreadPageCount(document, i);
        // Masters without items, and masters with items that a page hides, are not staged and keep
        // their artwork where it is.
        if (IsMasterSpreadEmpty(document, i) || HasOverriddenItems(document, i)) continue;
        const int32_t spreadsBefore = SpreadCount(document);
        const UIDRef staging = AddStagingSpread(document, i, pages);
        if (staging == host::kInvalidUIDRef) {
            // A failed add counts against `clean` only when the spread count grew, meaning the
            // spread made for that master is still there.
            clean = clean && SpreadCount(document) == spreadsBefore;
            continue;
        }
        // A staging spread is carried back over the master's artwork, so one
        // that did not take the artwork as its own items must not be listed.
        if (!DetachStagedMasterItems(document, staging) || !list.Append({staging, i})) {
            // The delete is written before `&& clean` so it still runs after an earlier master has
            // failed.
            clean = DeleteSpread(staging) == host::kSuccess && clean;
            continue;
        }
        // Shifts are recorded only for listed spreads, after the detach, once the staging pages
        // hold the items.
        NoteRecordShifts(document, staging, i);
    }
    return clean;
}

bool ReturnStagedMasters(int32_t mode, host::IDocument* document, StagedMasterList& list) {
    bool clean = true;
    // In kModeWithoutMasters nothing was staged, but the list and the shift map are still cleared
    // below.
    if (mode != kModeWithoutMasters) {
        for (int32_t i = 0; i < list.Count(); ++i) {
            const StagedMaster& entry = list.At(i);
            // The master's own artwork goes only once its optimised copy is on the master.
            const UIDList former = MasterItems(document, entry.masterIndex);
            InterfacePtr<host::ICommand> carry(host::CmdUtils::CreateCommand(host::kMoveSpreadItemsToMasterCmdBoss));
            InterfacePtr<host::ISpreadPairData> data(carry.get(), host::IID_ISPREADPAIRDATA);
            host::ErrorCode carried = host::kFailure;
            if (carry && data) {
                // The pair is set as the staging spread first and the master spread second.
                data->Set(entry.staging, MasterSpreadRef(document, entry.masterIndex));
                carried = host::CmdUtils::ProcessCommand(carry.get());
            }
            // If the move failed or the master had no items, nothing is deleted and the master
            // keeps its original artwork.
            if (carried == host::kSuccess && !former.IsEmpty()) DeleteReplacedItems(document, former);
            // Every staging spread is deleted whether its move succeeded or not. The delete comes
            // first so an earlier failure cannot skip it.
            clean = DeleteSpread(entry.staging) == host::kSuccess && clean;
        }
    }
    // The list and the recorded shifts are emptied in every mode, so a later pass starts from
    // nothing.
    list.Free();
    RunState().recordShifts.clear();
    return clean;
}

// The masters are not touched: their items never left, so only the staging spreads need deleting.
bool DropStagedMasters(host::IDocument*, StagedMasterList& list) {
    bool clean = true;
    for (int32_t i = 0; i < list.Count(); ++i) clean = DeleteSpread(list.At(i).staging) == host::kSuccess && clean;
    list.Free();
    RunState().recordShifts.clear();
    return clean;
}

}  // namespace plenwise
