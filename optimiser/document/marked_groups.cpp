/*
 * Deletes marked groups and relinks placed graphics before the optimiser's page runs. ForEachPage
 * is the shared walker over master-spread pages and document pages in either order.
 * DeleteMarkedGroups and RelinkPlacedGraphics each hand it a per-page lambda that refills one
 * UIDList. Deletion runs inside a DeleteConfirmation scope so the host does not stop to ask.
 * ScanPage re-reads a page after it deletes. GroupOverlapsKeptItem and the mode-4 keep list spare
 * some marked groups.
 */
#include "document/marked_groups.h"

#include <functional>

#include "common/config_folder.h"
#include "common/page_item_helpers.h"
#include "document/document_pass.h"
#include "document/master_staging.h"
#include "host/cmd_utils.h"
#include "host/doc_upkeep.h"
#include "host/document.h"
#include "host/output_prefs.h"
#include "host/file_utils.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/link_manager.h"
#include "host/page_item.h"
#include "host/page_item_utils.h"
#include "host/script_args.h"
#include "host/session.h"
#include "host/spread.h"
#include "module/outbound_questions.h"

namespace plenwise {
namespace {

using host::InterfacePtr;
using host::UIDList;
using host::UIDRef;

constexpr const char* kTallowgrainFolder = "Tallowgrain";
constexpr const char* kTempFilesFolder = "TempFiles";

// Returns a utility interface from the host's utils boss. It is empty when the host has none, so
// every caller tests it.
template <class I>
InterfacePtr<I> Utils(host::PMIID iid) {
    return InterfacePtr<I>(static_cast<I*>(host::UtilsBoss::QueryUtils(iid)));
}

bool IsGroupItem(const UIDRef& item) {
    auto types = Utils<host::IPageItemTypeUtils>(host::IID_IPAGEITEMTYPEUTILS);
    return types && types->IsGroup(item);
}

// Scans one page position from the last item to the first, deleting marked
// groups, and again while a scan deleted something and the last delete worked.
void ScanPage(const host::ISpread& spread, int32_t position, int32_t mode, UIDList& items) {
    host::IDataBase* db = items.GetDataBase();
    for (;;) {
        bool deletedSomething = false;
        host::ErrorCode lastResult = 1;
        items.Clear();
        spread.GetItemsOnPage(position, &items, false, false, true);
        // The list is not re-read during one scan, so the index i given to GroupOverlapsKeptItem
        // still names the same item after earlier deletes.
        for (int32_t i = items.Length() - 1; i >= 0; --i) {
            const UIDRef item = items.GetRef(i);
            if (db->GetClass(item.GetUID()) != host::kGroupItemBoss || !IsItemMarked(item)) continue;
            // In first-pass-only mode, a group on the host's keep list stays.
            if (mode == kModeFirstPassOnly && IsListedForMode4(item)) continue;
            auto contentUtils = Utils<host::IFrameContentUtils>(host::IID_IFRAMECONTENTUTILS);
            // The overlap test only applies when the frame-content utilities exist and report the
            // group as rearrangeable. Otherwise a marked group is deleted without it.
            const bool tested = contentUtils && contentUtils->CanRearrange(item) != 0;
            if (tested && GroupOverlapsKeptItem(items, i) == 1) continue;
            deletedSomething = true;
            InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kDeleteCmdBoss));
            lastResult = 1;
            if (command) {
                command->SetItemList(UIDList(item));
                lastResult = host::CmdUtils::ProcessCommand(command.get());
            }
            // A failed delete resets the host's global error code to success.
            if (lastResult != host::kSuccess) host::ErrorUtils::PMSetGlobalErrorCode(host::kSuccess);
        }
        // Only the scan's last delete counts. If a scan fails one delete and then succeeds on a
        // later one, the page is scanned again; a scan whose final delete fails ends the loop.
        if (!deletedSomething || lastResult != host::kSuccess) return;
    }
}

// Visits every page of every master spread, then every document page, with
// the spread and the page's position on it.
void ForEachPage(host::IDocument* document, bool mastersFirst,
                 const std::function<void(const host::ISpread&, int32_t)>& visit) {
    // pageCount is read once, before any visit.
    host::IDataBase* db = host::GetDataBase(document);
    const int32_t pageCount = PageCount(document);
    // Returns false only when the master list is missing. A spread that can't be fetched ends the
    // master half but still lets the other half run.
    auto masters = [&] {
        InterfacePtr<host::IMasterSpreadList> list(document, host::IID_IMASTERSPREADLIST);
        if (!list) return false;
        for (int32_t m = 0; m < list->GetMasterSpreadCount(); ++m) {
            InterfacePtr<host::ISpread> spread(UIDRef(db, list->GetNthMasterSpreadUID(m)), host::IID_ISPREAD);
            if (!spread) break;
            for (int32_t p = 0; p < spread->GetNumPages(); ++p) visit(*spread, p);
        }
        return true;
    };
    auto pages = [&] {
        InterfacePtr<host::ISpreadList> list(document, host::IID_ISPREADLIST);
        if (!list) return false;
        for (int32_t p = 0; p < pageCount; ++p) {
            // FindItemPosition turns page index p into a spread index and a position on that
            // spread. A page it can't place ends the document half.
            int32_t spreadIndex = -1;
            int32_t position = 0;
            if (!FindItemPosition(document, p, spreadIndex, position)) break;
            InterfacePtr<host::ISpread> spread(UIDRef(db, list->GetNthSpreadUID(spreadIndex)), host::IID_ISPREAD);
            if (!spread) break;
            visit(*spread, position);
        }
        return true;
    };
    // A missing list in the half that runs first also skips the other half.
    if (mastersFirst) {
        if (masters()) pages();
    } else if (pages()) {
        masters();
    }
}

void SetDeleteConfirmation(int16_t value) {
    InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kSetDeleteConfirmPrefsCmdBoss));
    InterfacePtr<host::IInt16Data> data(command.get(), host::IID_IDELETECONFIRMCMDDATA);
    if (!command || !data) return;
    data->Set(value);
    host::CmdUtils::ProcessCommand(command.get());
}

// The session's delete confirmation is 0 for the object's lifetime.
class DeleteConfirmation {
public:
    // When the workspace setting can't be read, 1 is assumed and is what the destructor puts back.
    DeleteConfirmation() {
        host::ISession* session = host::GetExecutionContextSession();
        InterfacePtr<host::IPMUnknown> workspace(session != nullptr ? session->QueryWorkspace() : nullptr);
        InterfacePtr<host::IInt16Data> current(workspace.get(), host::IID_IDELETECONFIRMPREFS);
        former_ = current ? current->Get() : 1;
        SetDeleteConfirmation(0);
    }
    ~DeleteConfirmation() { SetDeleteConfirmation(former_); }
    // Not copyable, so the setting is put back once.
    DeleteConfirmation(const DeleteConfirmation&) = delete;
    DeleteConfirmation& operator=(const DeleteConfirmation&) = delete;

private:
    int16_t former_ = 1;
};

}  // namespace

// Fetches the whole keep list for the item's database on each call. Missing utilities count as not
// listed.
bool IsListedForMode4(const UIDRef& item) {
    auto keep = Utils<host::IKeepListUtils>(host::IID_IKEEPLISTUTILS);
    if (!keep) return false;
    UIDList listed(item.GetDataBase());
    keep->GetKeepList(item.GetDataBase(), &listed);
    return listed.Contains(item.GetUID());
}

namespace {

UIDList DrawableDescendants(const UIDRef& group) {
    UIDList descendants(group.GetDataBase());
    InterfacePtr<host::IHierarchy> hierarchy(group, host::IID_IHIERARCHY);
    if (hierarchy) hierarchy->GetDescendents(&descendants, host::IID_IDRAWABLEITEM);
    return descendants;
}

}  // namespace

// False for a nil ref or a non-group. Otherwise true when uid is among the group's drawable
// descendants.
bool IsDescendantOf(const UIDRef& group, host::UID uid) {
    if (group.IsNil() || !IsGroupItem(group)) return false;
    return DrawableDescendants(group).Contains(uid);
}

// Returns 1 when some other item on the page, outside the group, intersects the group's spread
// bounds and is a text frame, a graphic frame or a plain kind. Otherwise it returns 0, including
// when item n is not a group or the type utilities are missing. Example: a marked group over a
// text frame returns 1 and is kept, but over a guide that is no frame or plain kind it returns 0.
int GroupOverlapsKeptItem(const UIDList& items, int32_t n) {
    const UIDRef group = items.GetRef(n);
    auto types = Utils<host::IPageItemTypeUtils>(host::IID_IPAGEITEMTYPEUTILS);
    if (!types || !types->IsGroup(group)) return 0;
    const host::PMRect groupBounds = GetItemBoundsInSpread(group);
    // The group's own items are read once, not once for every other item.
    const UIDList descendants = DrawableDescendants(group);
    for (int32_t i = 0; i < items.Length(); ++i) {
        if (i == n) continue;
        const UIDRef other = items.GetRef(i);
        if (descendants.Contains(other.GetUID())) continue;
        if (!host::Intersect(GetItemBoundsInSpread(other), groupBounds)) continue;
        if (types->IsTextFrame(other) || types->IsGraphicFrame(other) || HasPlainKind(other)) return 1;
    }
    return 0;
}

void DeleteMarkedGroups(host::IDocument* document, int32_t mode) {
    // Deleting must not stop to ask; the user's setting comes back on every way out.
    const DeleteConfirmation silent;
    UIDList items(host::GetDataBase(document));
    ForEachPage(document, false, [&](const host::ISpread& spread, int32_t position) {
        ScanPage(spread, position, mode, items);
    });
}

// Builds the base folder, then Tallowgrain and TempFiles under it, creating each level as needed.
// The result is always 0.
int TempFilesFolder(host::IDFile* folder) {
    GetBaseFolder(folder);
    host::FileUtils::CreateFolderIfNeeded(*folder, false);
    for (const char* level : {kTallowgrainFolder, kTempFilesFolder}) {
        host::FileUtils::AppendPath(folder, host::PMString(level));
        host::FileUtils::CreateFolderIfNeeded(*folder, false);
    }
    return 0;
}

// A graphic frame that holds no text content.
bool IsGraphicFrameItem(const UIDRef& item) {
    InterfacePtr<host::IGraphicFrameData> frame(item, host::IID_IGRAPHICFRAMEDATA);
    return frame && frame->IsGraphicFrame() == 1 && frame->GetTextContentUID() == host::kInvalidUID;
}

// Returns 1 when a prerequisite is missing: no child, no root link manager, no link for the first
// child, a link that can't be relinked, or a folder with no URI. Otherwise it returns the relink
// result. Only the first link found is relinked, inside a database transaction.
int RelinkToFolder(const UIDRef& frame, const host::IDFile& folder) {
    InterfacePtr<host::IHierarchy> hierarchy(frame, host::IID_IHIERARCHY);
    if (!hierarchy || hierarchy->GetChildCount() == 0) return 1;
    host::IDataBase* db = frame.GetDataBase();
    const host::UID child = hierarchy->GetChildUID(0);
    InterfacePtr<host::ILinkManager> links(UIDRef(db, db->GetRootUID()), host::IID_ILINKMANAGER);
    if (!links) return 1;
    UIDList found(db);
    links->QueryLinksByObjectUID(child, &found);
    if (found.IsEmpty()) return 1;
    auto linkUtils = Utils<host::ILinkUtils>(host::IID_ILINKUTILS);
    auto uriUtils = Utils<host::IURIUtils>(host::IID_IURIUTILS);
    if (!linkUtils || !uriUtils || !linkUtils->CanBeRelinked(found.GetRef(0))) return 1;
    host::URI uri;
    if (!uriUtils->IDFileToURI(folder, &uri)) return 1;
    db->BeginTransaction();
    const int32_t result = linkUtils->RelinkLinks(UIDList(found.GetRef(0)), uri, 0);
    db->EndTransaction();
    return result;
}

// The temp folder is made even when the document has no master list and nothing is relinked.
void RelinkPlacedGraphics(host::IDocument* document) {
    host::IDFile folder;
    TempFilesFolder(&folder);
    InterfacePtr<host::IMasterSpreadList> masters(document, host::IID_IMASTERSPREADLIST);
    if (!masters) return;
    UIDList items(host::GetDataBase(document));
    // Masters are visited first here. On each page, items go from last to first, and only graphic
    // frames confirmed by IsRelinkConfirmed are relinked.
    ForEachPage(document, true, [&](const host::ISpread& spread, int32_t position) {
        items.Clear();
        spread.GetItemsOnPage(position, &items, false, false, true);
        for (int32_t i = items.Length() - 1; i >= 0; --i) {
            const UIDRef item = items.GetRef(i);
            if (IsGraphicFrameItem(item) && IsRelinkConfirmed(item)) RelinkToFolder(item, folder);
        }
    });
}

}  // namespace plenwise
