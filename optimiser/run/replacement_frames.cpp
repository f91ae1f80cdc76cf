/*
 * Prepares everything a run needs besides the export itself. FindFramePlace resolves a page to the
 * spread layer of the optimiser layer and to the page's bleed-grown output area, and both frame
 * makers create their frame there through a host command whose first made item MadeItem returns.
 * BuildRunFileName picks the next run-file path, skipping any path found in
 * RunState().placedFiles; that set is spelled the way PlacedFilePaths spells it, and
 * ComparablePath gives both sides one form. Once a frame exists, ClearFrameGraphics strips its
 * fill and stroke, and SendFrameBehind steps it backward until it stands behind the run's boundary
 * item.
 */
#include "run/replacement_frames.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_set>
#include <utility>

#include "common/export_settings.h"
#include "common/page_item_helpers.h"
#include "host/arranger.h"
#include "host/cmd_utils.h"
#include "host/command_data.h"
#include "host/doc_upkeep.h"
#include "host/document.h"
#include "host/file_utils.h"
#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/layer.h"
#include "host/link_manager.h"
#include "host/page_item_utils.h"
#include "host/page_list.h"
#include "host/pm_matrix.h"
#include "host/script_args.h"
#include "host/session.h"
#include "host/spread.h"
#include "run/run_state.h"

namespace plenwise {
namespace {

using host::InterfacePtr;
using host::UIDRef;

constexpr const char* kNoneSwatch = "None";
// Used in place of the optimiser layer's index when the document's layer list has no layer of that
// name, so the spread layer is then taken from index 1.
constexpr int32_t kLayerNotFoundIndex = 1;

// The spread layer on "_Tallowgrain_" of the spread that holds the page, and
// the page's rectangle grown by the bleeds.
struct FramePlace {
    UIDRef spreadLayer;
    host::PMRect bounds;
};

// Returns false and leaves place untouched when the document is null, the index names no page, the
// page's spread is not found, the spread has no layer at the chosen index or the output area is
// empty; place is written only on success.
bool FindFramePlace(host::IDocument* document, int32_t pageIndex, FramePlace& place) {
    if (document == nullptr) return false;
    host::IDataBase* db = host::GetDataBase(document);
    const host::UID page = PageUIDOf(document, kDocumentPages, pageIndex, 0);
    if (page == host::kInvalidUID) return false;
    int32_t spreadIndex = -1;
    int32_t position = 0;
    host::ISpread* found = nullptr;
    if (!FindItemPosition(document, pageIndex, spreadIndex, position, &found)) return false;
    const InterfacePtr<host::ISpread> holder(found);
    if (!holder) return false;
    InterfacePtr<host::ILayerList> layers(document, host::IID_ILAYERLIST);
    if (!layers) return false;
    // FindByName gives -1 for an absent name, which falls back to kLayerNotFoundIndex.
    int32_t layerIndex = layers->FindByName(host::PMString(kOptimiserLayerName));
    if (layerIndex == -1) layerIndex = kLayerNotFoundIndex;
    const host::UID spreadLayer = holder->GetSpreadLayerUID(layerIndex);
    if (spreadLayer == host::kInvalidUID) return false;
    const host::PMRect bounds = PageOutputArea(UIDRef(db, page));
    if (bounds.IsEmpty()) return false;
    place = {UIDRef(db, spreadLayer), bounds};
    return true;
}

// One spelling per file, so a link and a run-file name that name the same
// file compare equal.
std::string ComparablePath(const std::string& path) {
    // weakly_canonical resolves the part of the path that exists and normalises the rest; on an
    // error the path is only normalised lexically, so "dir/./old/../vdp.eps" still becomes
    // "dir/vdp.eps".
    std::error_code ec;
    const std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
    return ec ? std::filesystem::path(path).lexically_normal().string() : canonical.string();
}

// Adds the file of every link of the spread's placed content.
void AddPlacedFiles(const UIDRef& spreadRef, const host::ILinkManager& links, std::unordered_set<std::string>& out) {
    InterfacePtr<host::ISpread> spread(spreadRef, host::IID_ISPREAD);
    if (!spread) return;
    host::IDataBase* db = spreadRef.GetDataBase();
    host::UIDList items(db);
    host::UIDList found(db);
    // Every layer of the spread is walked, so placed content on any layer counts, not only content
    // on the optimiser layer.
    for (int32_t l = 0; l < spread->GetNumLayers(); ++l) {
        items.Clear();
        CollectDescendants(UIDRef(db, spread->GetNthLayerUID(l)), items);
        for (host::UID uid : items) {
            // Only placed-content items carry the links wanted here; both lists are reused, so
            // they are cleared per layer and per item.
            if (db->GetClass(uid) != host::kPlacedContentBoss) continue;
            found.Clear();
            links.QueryLinksByObjectUID(uid, &found);
            for (int32_t k = 0; k < found.Length(); ++k) {
                InterfacePtr<host::ILink> link(found.GetRef(k), host::IID_ILINK);
                if (!link) continue;
                InterfacePtr<host::ILinkResource> resource(links.QueryResourceByUID(link->GetResource()));
                // Links with no resource are skipped; each name is stored in comparable form.
                if (resource) out.insert(ComparablePath(resource->GetName(1).GetUTF8String()));
            }
        }
    }
}

// The first item of a command's list after it ran, or nil.
UIDRef MadeItem(host::ICommand* command, host::IDataBase* db) {
    // A failed command and a command that made nothing both give the nil reference, which is how
    // callers detect failure.
    if (host::CmdUtils::ProcessCommand(command) != host::kSuccess) return host::kInvalidUIDRef;
    const host::UIDList* made = command->GetItemList();
    if (made == nullptr || made->IsEmpty()) return host::kInvalidUIDRef;
    return UIDRef(db, made->First());
}

// Where the item stands among its siblings: its parent and its index there.
// `hint` is where it is expected (-1: nowhere): a frame sent back one step
// at a time is found there without a scan of a page's many siblings.
std::pair<host::UID, int32_t> PlaceOf(const UIDRef& item, int32_t hint = -1) {
    InterfacePtr<host::IHierarchy> hierarchy(item, host::IID_IHIERARCHY);
    if (!hierarchy) return {host::kInvalidUID, -1};
    InterfacePtr<host::IHierarchy> parent(hierarchy->QueryParent());
    if (!parent) return {host::kInvalidUID, -1};
    // The hint is tried first, and a wrong hint only costs the full scan below; an item missing
    // from its parent's children still returns the parent, with index -1.
    if (hint >= 0 && parent->GetChildUID(hint) == item.GetUID()) return {hierarchy->GetParentUID(), hint};
    for (int32_t i = 0; i < parent->GetChildCount(); ++i)
        if (parent->GetChildUID(i) == item.GetUID()) return {hierarchy->GetParentUID(), i};
    return {hierarchy->GetParentUID(), -1};
}

// The count includes the item itself; it is 0 when there is no hierarchy or no parent.
int32_t SiblingCount(const UIDRef& item) {
    InterfacePtr<host::IHierarchy> hierarchy(item, host::IID_IHIERARCHY);
    if (!hierarchy) return 0;
    InterfacePtr<host::IHierarchy> parent(hierarchy->QueryParent());
    return parent ? parent->GetChildCount() : 0;
}

}  // namespace

// Only kDocumentPages and kMasterPages are answered; for master pages the index is checked against
// the master spread's page count, while for document pages the page list decides.
host::UID PageUIDOf(host::IDocument* document, int16_t kind, int32_t pageIndex, int32_t masterIndex) {
    if (document == nullptr) return host::kInvalidUID;
    if (kind == kDocumentPages) {
        InterfacePtr<host::IPageList> pages(document, host::IID_IPAGELIST);
        return pages ? pages->GetNthPageUID(pageIndex) : host::kInvalidUID;
    }
    if (kind != kMasterPages) return host::kInvalidUID;
    InterfacePtr<host::IMasterSpreadList> masters(document, host::IID_IMASTERSPREADLIST);
    if (!masters) return host::kInvalidUID;
    InterfacePtr<host::ISpread> master(UIDRef(host::GetDataBase(document), masters->GetNthMasterSpreadUID(masterIndex)),
                                       host::IID_ISPREAD);
    if (!master || pageIndex < 0 || pageIndex >= master->GetNumPages()) return host::kInvalidUID;
    return master->GetNthPageUID(pageIndex);
}

// Master spreads are scanned as well as document spreads, so a file placed only on a master also
// keeps its name from being taken by a run file; with no database or link manager the set comes
// back empty.
std::unordered_set<std::string> PlacedFilePaths(host::IDocument* document) {
    std::unordered_set<std::string> paths;
    host::IDataBase* db = host::GetDataBase(document);
    if (db == nullptr) return paths;
    InterfacePtr<host::ILinkManager> links(UIDRef(db, db->GetRootUID()), host::IID_ILINKMANAGER);
    if (!links) return paths;
    InterfacePtr<host::ISpreadList> spreads(document, host::IID_ISPREADLIST);
    for (int32_t i = 0; spreads && i < spreads->GetSpreadCount(); ++i)
        AddPlacedFiles(UIDRef(db, spreads->GetNthSpreadUID(i)), *links, paths);
    InterfacePtr<host::IMasterSpreadList> masters(document, host::IID_IMASTERSPREADLIST);
    for (int32_t i = 0; masters && i < masters->GetMasterSpreadCount(); ++i)
        AddPlacedFiles(UIDRef(db, masters->GetNthMasterSpreadUID(i)), *links, paths);
    return paths;
}

host::PMRect PageBounds(const host::UIDRef& page) {
    InterfacePtr<host::ILayoutUtils> layout(
        static_cast<host::ILayoutUtils*>(host::UtilsBoss::QueryUtils(host::IID_ILAYOUTUTILS)));
    // Without the layout utilities the result is an empty rectangle, which callers treat as an
    // unknown page.
    return layout ? layout->GetPageBounds(page, host::PMMatrix{}, 1) : host::PMRect{};
}

host::PMRect PageOutputArea(const host::UIDRef& page) {
    host::PMRect bounds = PageBounds(page);
    // An empty page rectangle is returned as is, rather than grown into a rectangle made only of
    // bleed.
    if (bounds.IsEmpty()) return {};
    const ExportOptions& o = JobExportOptions();
    // The bleeds are fixed-point values converted to points, and each side grows by its own bleed:
    // a 612×792 page with 9-point bleeds all round becomes 630×810.
    bounds.Expand(FixedToPoints(o.bleedLeft), FixedToPoints(o.bleedTop), FixedToPoints(o.bleedRight),
                  FixedToPoints(o.bleedBottom));
    return bounds;
}

bool BuildRunFileName(host::IDocument* document, PathBlock* pathBlock) {
    host::IDataBase* db = host::GetDataBase(document);
    // The document's own file is preferred, then its read-only file; with neither, folder stays
    // default-constructed.
    const host::IDFile* file = db != nullptr ? db->GetSysFile() : nullptr;
    if (file == nullptr && db != nullptr) file = db->GetReadOnlySysFile();
    host::IDFile folder;
    if (file != nullptr) host::FileUtils::GetPathOnly(*file, &folder);
    OptimiserRunState& state = RunState();
    // A name that could not be made in full must not leave the previous
    // run's path behind: the export would write over that run's file.
    for (;;) {
        char counter[16];
        // The counter is read and advanced before the name is tried, so a number skipped for a
        // placed file is never tried again; 7 gives "vdp_<base>_0007.eps", and numbers from 10000
        // up get five digits.
        std::snprintf(counter, sizeof counter, "%04d", state.runFileCounter++);
        uint8_t name[kPStringFieldSize];
        PStrFromCStr(name, "vdp_");
        PStrAppend(name, state.documentBaseName);
        PStrAppendCStr(name, "_");
        PStrAppendCStr(name, counter);
        PStrAppendCStr(name, ".eps");
        if (SetPath(pathBlock, folder.GetPath().c_str()) != 0 || AppendPathPString(pathBlock, name) != 0) {
            FreePath(pathBlock);
            return false;
        }
        // A file the document places is the user's own, never a stale run.
        if (state.placedFiles.count(ComparablePath(*pathBlock)) != 0) continue;
        // Any file already at the chosen path is removed before the export writes there.
        DeletePathFile(pathBlock);
        return true;
    }
}

host::UIDRef CreateEmptyRunFrame(host::IDocument* document, int32_t pageIndex) {
    FramePlace place;
    // The frame is made on the optimiser layer of the page's spread and covers the page grown by
    // the bleeds.
    if (!FindFramePlace(document, pageIndex, place)) return host::kInvalidUIDRef;
    InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kCreateFrameCmdBoss));
    InterfacePtr<host::ICreateFrameCmdData> data(command.get(), host::IID_ICREATEFRAMECMDDATA);
    if (!command || !data) return host::kInvalidUIDRef;
    data->Set(place.spreadLayer, place.bounds);
    return MadeItem(command.get(), place.spreadLayer.GetDataBase());
}

host::UIDRef CreatePlacedRunFrame(host::IDocument* document, int32_t pageIndex, const char* runFilePath) {
    // A null path gives nil before any lookup; otherwise the file is placed into a frame with the
    // same layer and bounds an empty run frame would get.
    if (runFilePath == nullptr) return host::kInvalidUIDRef;
    FramePlace place;
    if (!FindFramePlace(document, pageIndex, place)) return host::kInvalidUIDRef;
    InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kPlaceFileCmdBoss));
    InterfacePtr<host::IPlaceFileCmdData> data(command.get(), host::IID_IPLACEFILECMDDATA);
    if (!command || !data) return host::kInvalidUIDRef;
    data->Set(host::IDFile(runFilePath), place.spreadLayer, place.bounds, 1);
    return MadeItem(command.get(), place.spreadLayer.GetDataBase());
}

void ClearFrameGraphics(const host::UIDRef& frame) {
    // A nil frame, and a frame whose database has no document, are left untouched.
    if (frame.IsNil()) return;
    host::IDataBase* db = frame.GetDataBase();
    InterfacePtr<host::IDocument> document(UIDRef(db, db->GetRootUID()), host::IID_IDOCUMENT);
    if (!document) return;
    InterfacePtr<host::ISwatchList> swatches(document->GetDocWorkSpace(), host::IID_ISWATCHLIST);
    InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kApplyGraphicAttrCmdBoss));
    InterfacePtr<host::IGraphicAttrCmdData> data(command.get(), host::IID_IGRAPHICATTRCMDDATA);
    if (!swatches || !command || !data) return;
    const host::UIDList frameList(frame);
    InterfacePtr<host::IFrameContentUtils> content(
        static_cast<host::IFrameContentUtils*>(host::UtilsBoss::QueryUtils(host::IID_IFRAMECONTENTUTILS)));
    // Content is fitted to the frame before the attributes change; without the content utilities
    // the fit is skipped but the attributes are still applied.
    if (content) content->FitContentToFrames(frameList, 0, 0, 0);
    const host::UID none = swatches->FindSwatch(host::PMString(kNoneSwatch));
    data->SetFillSwatch(none);
    data->SetStrokeSwatch(none);
    data->SetStrokeWeight(0);
    // Fill, stroke and weight go through one command, so they apply as a single step.
    command->SetItemList(frameList);
    host::CmdUtils::ProcessCommand(command.get());
}

void SendFrameBehind(const host::UIDRef& frame, const host::UIDRef& boundary) {
    if (frame.IsNil() || boundary.IsNil()) return;
    // The sibling count caps the steps, since the frame can move back at most once per sibling.
    const int32_t steps = SiblingCount(frame);
    // A new frame stands in front of its siblings, at the end of their list.
    auto place = PlaceOf(frame, steps - 1);
    // IsLessThan is checked before every step, so a frame already behind the boundary is not
    // moved.
    for (int32_t step = 0; step < steps && !host::Arranger::IsLessThan(frame, boundary); ++step) {
        InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kSendBackwardCmdBoss));
        if (!command) return;
        command->SetItemList(host::UIDList(frame));
        if (host::CmdUtils::ProcessCommand(command.get()) != host::kSuccess) return;
        // A command that reports success but leaves the frame where it was
        // would loop here to the step limit.
        const auto before = place;
        // After a successful step the frame is expected one index lower, for example from 4 to 3
        // among five siblings, so the hint avoids a scan.
        place = PlaceOf(frame, before.second - 1);
        if (place == before) return;
    }
}

}  // namespace plenwise
