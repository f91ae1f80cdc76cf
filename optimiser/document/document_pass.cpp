/*
 * Runs the optimiser's pass over a merged document and the helpers it calls. OptimiseDocument
 * works through RunState() and gKept. It saves the workspace export preferences into gKept before
 * any step can change them and derives the run-file base name into the run state. It then runs the
 * document steps, whose outcome it folds into one result code. Restoring the preferences, freeing
 * the run-file path and clearing the placed-file list come after every outcome, including an
 * abort, so the next pass starts from the same state.
 */
#include "document/document_pass.h"

#include <optional>
#include <string>

#include "common/path_block.h"
#include "common/pstring.h"
#include "common/text_conversion.h"
#include "document/master_staging.h"
#include "document/marked_groups.h"
#include "host/alert.h"
#include "host/cmd_utils.h"
#include "host/command_data.h"
#include "host/document.h"
#include "host/export_prefs.h"
#include "host/host_ids.h"
#include "host/layer.h"
#include "host/output_prefs.h"
#include "host/session.h"
#include "host/spread.h"
#include "module/outbound_questions.h"
#include "run/page_runs.h"
#include "run/replacement_frames.h"
#include "run/run_state.h"

namespace plenwise {
namespace {

using host::InterfacePtr;
using host::UIDRef;

// Generic failure code for the steps. Zero means success. CreateOptimiserLayer can instead pass
// the host's own error code through.
constexpr int kStepFailed = 1;

// What SaveExportPrefs kept: the EPS and PDF values the page runs set.
struct EPSValues {
    // The field order must match SaveExportPrefs, which fills this by aggregate initialisation,
    // pairing each getter with a field by position.
    int32_t pageRangeFormat, colorSpace, fontEmbedding;
    double bleedTop, bleedBottom, bleedInside, bleedOutside;
    int32_t bleedUsage, dataFormat, omitEPS, omitPDF, omitBitmaps, postScriptLevel, previewFormat;
    host::UID flattenerStyle;
    host::PMString pageRange;
};
// Filled by position in SaveExportPrefs, like EPSValues.
struct PDFValues {
    int32_t fontEmbedding;
    double bleedTop, bleedBottom, bleedInside, bleedOutside;
    int32_t useBleeds, includeSlug, omitEPS, omitPDF, omitBitmaps;
};
// A group stays empty when its interface was missing at save time, and restoring then leaves that
// group as it is.
struct KeptExportPrefs {
    std::optional<EPSValues> eps;
    std::optional<PDFValues> pdf;
    std::optional<int32_t> psMemory;  // the value behind 2620
};
// Shared by SaveExportPrefs and RestoreExportPrefs. Each save clears it first, so a restore only
// sees what the latest save found.
KeptExportPrefs gKept;

// Returns an empty pointer when there is no execution-context session.
InterfacePtr<host::IPMUnknown> Workspace() {
    host::ISession* session = host::GetExecutionContextSession();
    return InterfacePtr<host::IPMUnknown>(session != nullptr ? session->QueryWorkspace() : nullptr);
}

UIDRef DocumentRef(host::IDocument* document) {
    return UIDRef(host::GetDataBase(document), host::GetUID(document));
}

// Items that never print or are never gathered.
class KVNItemManipulator final : public host::ItemManipulator {
public:
    explicit KVNItemManipulator(host::UIDList& list) : list_(list) {}
    // Guides and notes return 0 and stay off the list. Every other item is appended to the
    // caller's list and returns 1.
    int32_t Manipulate(const UIDRef& item) override {
        const host::ClassID cls = item.GetDataBase()->GetClass(item.GetUID());
        if (cls == host::kGuideItemBoss || cls == host::kNoteItemBoss) return 0;
        list_.Append(item.GetUID());
        return 1;
    }

private:
    host::UIDList& list_;
};

// Skips guide, hidden, non-printing and locked layers and the target itself.
class KVNLayerMask final : public host::LayerMask {
public:
    explicit KVNLayerMask(const UIDRef& target) : target_(target) {}
    // Returning 1 masks the layer. That covers a null layer, a guide, hidden or non-printing
    // spread layer, a missing or non-printing document layer, and the layer whose document layer
    // is the target (same database and UID). So items already on the target are not collected
    // again.
    int32_t IsMasked(const host::ISpreadLayer* layer) override {
        if (layer == nullptr) return 1;
        if (layer->IsGuideLayer() || !layer->IsVisible() || !layer->IsPrintable()) return 1;
        InterfacePtr<host::IDocumentLayer> docLayer(layer->QueryDocLayer());
        if (!docLayer || !docLayer->IsPrintable()) return 1;
        return host::GetDataBase(layer) == target_.GetDataBase() && layer->GetDocLayerUID() == target_.GetUID() ? 1
                                                                                                                : 0;
    }

private:
    UIDRef target_;
};

}  // namespace

// Example: "Report v2.indd" loses ".indd", leaving "Report v2", which becomes "Report-v2" with
// length 9. "a.b.c" gives "a-b". ".indd" gives an empty name. The cut to kBaseNameBytes comes
// before the byte mapping, and each byte maps to one byte, so base needs room for a length byte
// plus 18.
void BaseNameOf(const uint8_t* documentName, uint8_t* base) {
    std::string_view name = PStrView(documentName);
    const size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    if (name.size() > kBaseNameBytes) name = name.substr(0, kBaseNameBytes);
    base[0] = static_cast<uint8_t>(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool plain = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        base[i + 1] = static_cast<uint8_t>(plain ? c : '-');
    }
}

// A null document yields an empty name and so an empty base name. The host's name is first
// converted to a PString of at most kPStringFieldSize bytes.
void ComputeDocumentBaseName(host::IDocument* document) {
    uint8_t name[kPStringFieldSize] = {};
    if (document != nullptr) {
        host::PMString text;
        document->GetName(text);
        PMStringToPString(text, name, kPStringFieldSize);
    }
    BaseNameOf(name, RunState().documentBaseName);
}

// Without a layer list nothing changes. Entries the list cannot return are passed over.
void UnlockDocumentLayers(host::IDocument* document) {
    InterfacePtr<host::ILayerList> layers(document, host::IID_ILAYERLIST);
    if (!layers) return;
    for (int32_t i = 0; i < layers->GetCount(); ++i) {
        InterfacePtr<host::IDocumentLayer> layer(layers->QueryLayer(i));
        if (layer && layer->IsLocked()) layer->SetLocked(false);
    }
}

// Refuses with an alert when any layer already has the optimiser layer's name. On success *out
// gets the first item the command made, and it stays unchanged when out is null or the command
// made nothing. A failed command returns the host's error code.
int CreateOptimiserLayer(host::IDocument* document, UIDRef* out) {
    if (document == nullptr) return kStepFailed;
    const host::PMString name(kOptimiserLayerName);
    InterfacePtr<host::ILayerList> layers(document, host::IID_ILAYERLIST);
    if (layers) {
        for (int32_t i = 0; i < layers->GetCount(); ++i) {
            InterfacePtr<host::IDocumentLayer> layer(layers->QueryLayer(i));
            if (layer && layer->GetName() == name) {
                host::CAlert::ErrorAlert(host::PMString(kLayerNameConflictKey, true));
                return kStepFailed;
            }
        }
    }
    InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kNewLayerCmdBoss));
    InterfacePtr<host::INewLayerCmdData> data(command.get(), host::IID_INEWLAYERCMDDATA);
    if (!command || !data) return kStepFailed;
    data->Set(DocumentRef(document), &name, true, false, true, false, false, true, true);
    const host::ErrorCode result = host::CmdUtils::ProcessCommand(command.get());
    if (result == host::kSuccess && out != nullptr) {
        const host::UIDList* made = command->GetItemList();
        if (made != nullptr && !made->IsEmpty()) *out = made->GetRef(0);
    }
    return result;
}

// The second argument is unused. Each spread gets its own walk and at most one move command. The
// first spread that can't be read, or the first command that can't be made or fails, returns
// kStepFailed, and moves on earlier spreads stay done.
int MoveItemsToLayer(host::IDocument* document, int32_t, const UIDRef& layer) {
    InterfacePtr<host::ISpreadList> spreads(document, host::IID_ISPREADLIST);
    if (!spreads) return kStepFailed;
    host::IDataBase* db = host::GetDataBase(document);
    for (int32_t i = 0; i < spreads->GetSpreadCount(); ++i) {
        InterfacePtr<host::ISpread> spread(UIDRef(db, spreads->GetNthSpreadUID(i)), host::IID_ISPREAD);
        if (!spread) return kStepFailed;
        host::UIDList items(db);
        KVNItemManipulator manipulator(items);
        KVNLayerMask mask(layer);
        spread->WalkItems(manipulator, mask);
        if (items.IsEmpty()) continue;
        InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kMoveToLayerCmdBoss));
        InterfacePtr<host::IUIDData> data(command.get(), host::IID_IUIDDATA);
        if (!command || !data) return kStepFailed;
        command->SetItemList(items);
        data->Set(layer);
        if (host::CmdUtils::ProcessCommand(command.get()) != host::kSuccess) return kStepFailed;
    }
    return 0;
}

// Clearing first means a group whose interface is missing now is not restored from an earlier
// save.
void SaveExportPrefs() {
    gKept = {};
    InterfacePtr<host::IPMUnknown> workspace = Workspace();
    InterfacePtr<host::IEPSExportPrefs> eps(workspace.get(), host::IID_IEPSEXPORTPREFS);
    if (eps)
        gKept.eps = EPSValues{eps->GetPageRangeFormat(), eps->GetColorSpace(),     eps->GetFontEmbedding(),
                              eps->GetBleedTop(),        eps->GetBleedBottom(),    eps->GetBleedInside(),
                              eps->GetBleedOutside(),    eps->GetBleedUsage(),     eps->GetDataFormat(),
                              eps->GetOmitEPS(),         eps->GetOmitPDF(),        eps->GetOmitBitmaps(),
                              eps->GetPostScriptLevel(), eps->GetPreviewFormat(),  eps->GetFlattenerStyle(),
                              eps->GetPageRange()};
    InterfacePtr<host::IPDFExportPrefs> pdf(workspace.get(), host::IID_IPDFEXPORTPREFS);
    if (pdf)
        gKept.pdf = PDFValues{pdf->GetFontEmbedding(), pdf->GetBleedTop(),   pdf->GetBleedBottom(), pdf->GetBleedInside(),
                              pdf->GetBleedOutside(),  pdf->GetUseBleeds(),  pdf->GetIncludeSlug(), pdf->GetOmitEPS(),
                              pdf->GetOmitPDF(),       pdf->GetOmitBitmaps()};
    // Kept only if the workspace has this interface; restore uses its own command either way.
    InterfacePtr<host::IIntData> psMemory(workspace.get(), host::IID_IPSMEMORYPREFS);
    if (psMemory) gKept.psMemory = psMemory->Get();
}

namespace {

// Each saved group goes back on its own: a group whose command or interface
// is missing must not keep the others at the values the runs set.
void RestoreEPSPrefs(const host::IPMUnknown* workspace) {
    if (!gKept.eps) return;
    InterfacePtr<host::IEPSExportPrefs> current(workspace, host::IID_IEPSEXPORTPREFS);
    InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kSetEPSExportPrefsCmdBoss));
    InterfacePtr<host::IEPSExportPrefs> data(command.get(), host::IID_IEPSEXPORTPREFSCMDDATA);
    if (!current || !command || !data) return;
    const EPSValues& v = *gKept.eps;
    // The current preferences are copied in first, so fields that were not kept keep their present
    // values and only the kept ones are overwritten.
    data->CopyPrefs(current.get());
    data->SetPageRangeFormat(v.pageRangeFormat);
    data->SetColorSpace(v.colorSpace);
    data->SetFontEmbedding(v.fontEmbedding);
    data->SetBleedTop(v.bleedTop);
    data->SetBleedBottom(v.bleedBottom);
    data->SetBleedInside(v.bleedInside);
    data->SetBleedOutside(v.bleedOutside);
    data->SetBleedUsage(v.bleedUsage);
    data->SetDataFormat(v.dataFormat);
    data->SetOmitEPS(v.omitEPS);
    data->SetOmitPDF(v.omitPDF);
    data->SetOmitBitmaps(v.omitBitmaps);
    data->SetPostScriptLevel(v.postScriptLevel);
    data->SetPreviewFormat(v.previewFormat);
    data->SetFlattenerStyle(v.flattenerStyle);
    data->SetPageRange(v.pageRange);
    host::CmdUtils::ExecuteCommand(command.get());
}

void RestorePDFPrefs(const host::IPMUnknown* workspace) {
    if (!gKept.pdf) return;
    InterfacePtr<host::IPDFExportPrefs> current(workspace, host::IID_IPDFEXPORTPREFS);
    InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kSetPDFExportPrefsCmdBoss));
    InterfacePtr<host::IPDFExportPrefs> data(command.get(), host::IID_IPDFEXPORTPREFS);
    if (!current || !command || !data) return;
    const PDFValues& v = *gKept.pdf;
    // Same pattern as EPS: current values first, then the kept ones.
    data->CopyPrefs(current.get());
    data->SetFontEmbedding(v.fontEmbedding);
    data->SetBleedTop(v.bleedTop);
    data->SetBleedBottom(v.bleedBottom);
    data->SetBleedInside(v.bleedInside);
    data->SetBleedOutside(v.bleedOutside);
    data->SetUseBleeds(v.useBleeds);
    data->SetIncludeSlug(v.includeSlug);
    data->SetOmitEPS(v.omitEPS);
    data->SetOmitPDF(v.omitPDF);
    data->SetOmitBitmaps(v.omitBitmaps);
    host::CmdUtils::ExecuteCommand(command.get());
}

void RestorePSMemoryPrefs() {
    if (!gKept.psMemory) return;
    InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kSetPSMemoryPrefsCmdBoss));
    InterfacePtr<host::IIntData> data(command.get(), host::IID_IPSMEMORYPREFS);
    if (!command || !data) return;
    // Only the kept integer is set; there is no current value to copy.
    data->Set(*gKept.psMemory);
    host::CmdUtils::ExecuteCommand(command.get());
}

}  // namespace

// Each group is restored on its own. gKept is not cleared, so a second restore would apply the
// same values again.
void RestoreExportPrefs() {
    InterfacePtr<host::IPMUnknown> workspace = Workspace();
    RestoreEPSPrefs(workspace.get());
    RestorePDFPrefs(workspace.get());
    RestorePSMemoryPrefs();
}

int16_t OptimiseDocument(host::IDocument* document, int32_t mode) {
    OptimiserRunState& state = RunState();
    // Cleared before AskMergeAbort, which is the only step here that writes it.
    state.abortFlag = 0;
    SaveExportPrefs();
    // Run files are numbered from 1 in each pass.
    state.runFileCounter = 1;
    ComputeDocumentBaseName(document);
    UnlockDocumentLayers(document);
    int16_t result = 0;
    // A nonzero abortFlag skips every document step below, but the restore and clean-up at the end
    // still run.
    AskMergeAbort(document, &state.abortFlag);
    if (state.abortFlag == 0) {
        DeleteMarkedGroups(document, mode);
        // In first-pass-only mode the pass ends after the group deletion: no layer, relink,
        // staging or page runs.
        if (mode != kModeFirstPassOnly) {
            UIDRef layer = host::kInvalidUIDRef;
            // A host error from the new layer passes straight out as the result, and the steps
            // that need the layer are skipped.
            result = static_cast<int16_t>(CreateOptimiserLayer(document, &layer));
            if (result == 0) {
                // Files the document places before the relink are the user's
                // own too, wherever the relink points their links.
                state.placedFiles = PlacedFilePaths(document);
                // Must follow the PlacedFilePaths read above and come before staging, so the
                // staged master artwork already carries the relinked graphics.
                RelinkPlacedGraphics(document);
                StagedMasterList staged;
                // A staging spread that stays behind prints as pages of the
                // document: the pass has failed.
                const bool stagingClean = StageMasterSpreads(mode, document, staged);
                // After a failed move the staged masters are dropped instead of returned, and the
                // page runs are skipped.
                if (MoveItemsToLayer(document, 1, layer) != 0) {
                    DropStagedMasters(document, staged);
                    result = kStepFailed;
                } else {
                    // The runs gather onto the layer made above.
                    result = OptimisePageRuns(document, PageCount(document), layer);
                    // A failed return overrides whatever code the page runs gave.
                    if (!ReturnStagedMasters(mode, document, staged)) result = kStepFailed;
                }
                if (!stagingClean) result = kStepFailed;
            }
        }
    }
    // The back-off is set only when the merge plug-in stopped the pass; otherwise it is reset to
    // 0.
    state.idleBackoff = state.abortFlag != 0 ? kAbortedPassBackoff : 0;
    RestoreExportPrefs();
    // Nothing reads the last run file's name after the pass.
    FreePath(&state.runFilePath);
    state.placedFiles.clear();
    return result;
}

}  // namespace plenwise
