// The session's export preferences around a job: exactly the values that
// the job's page-by-page settings change, read at job start and written
// back at job end through the same set-preferences commands.
#include <optional>

#include "host/cmd_utils.h"
#include "host/export_prefs.h"
#include "host/host_ids.h"
#include "host/session.h"
#include "page_pass/element_export.h"

namespace vespren {
namespace {

// SaveExportPrefs fills this by aggregate initialisation in declaration order, so reordering these
// fields would silently pair each value with the wrong setting.
struct SavedEpsPrefs {
    int32_t pageRangeFormat, colorSpace, fontEmbedding;
    double bleedTop, bleedBottom, bleedInside, bleedOutside;
    int32_t bleedUsage, dataFormat, omitEPS, omitPDF, omitBitmaps;
    int32_t postScriptLevel, previewFormat;
    host::UID flattenerStyle;
    host::PMString pageRange;
};

// Holds only the PDF settings the job changes, again filled in declaration order.
struct SavedPdfPrefs {
    int32_t fontEmbedding;
    double bleedTop, bleedBottom, bleedInside, bleedOutside;
    int32_t useBleeds, includeSlug, omitEPS, omitPDF, omitBitmaps;
};

// Filled only by this job's save; emptied by the restore.
std::optional<SavedEpsPrefs> gEps;
// This can hold a value only when gEps does too, because SaveExportPrefs returns before reading
// the PDF preferences if the EPS ones are missing.
std::optional<SavedPdfPrefs> gPdf;

// Null when there is no execution-context session; the pointer owns the reference that
// QueryWorkspace returns.
host::InterfacePtr<host::IPMUnknown> Workspace() {
    host::ISession* session = host::GetExecutionContextSession();
    return host::InterfacePtr<host::IPMUnknown>(session != nullptr ? session->QueryWorkspace() : nullptr);
}

// If any of the three interfaces is missing, nothing is restored and the saved values are dropped
// by the caller anyway.
void RestoreEps(const host::IPMUnknown* workspace, const SavedEpsPrefs& s) {
    host::InterfacePtr<host::IEPSExportPrefs> current(workspace, host::IID_IEPSEXPORTPREFS);
    host::InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kSetEPSExportPrefsCmdBoss));
    host::InterfacePtr<host::IEPSExportPrefs> data(command.get(), host::IID_IEPSEXPORTPREFSCMDDATA);
    if (!current || !command || !data) return;
    // The command data starts as a copy of the current preferences, so every setting not saved
    // here keeps its present value and only the saved ones are written back.
    data->CopyPrefs(current.get());
    data->SetPageRangeFormat(s.pageRangeFormat);
    data->SetColorSpace(s.colorSpace);
    data->SetFontEmbedding(s.fontEmbedding);
    data->SetBleedTop(s.bleedTop);
    data->SetBleedBottom(s.bleedBottom);
    data->SetBleedInside(s.bleedInside);
    data->SetBleedOutside(s.bleedOutside);
    data->SetBleedUsage(s.bleedUsage);
    data->SetDataFormat(s.dataFormat);
    data->SetOmitEPS(s.omitEPS);
    data->SetOmitPDF(s.omitPDF);
    data->SetOmitBitmaps(s.omitBitmaps);
    data->SetPostScriptLevel(s.postScriptLevel);
    data->SetPreviewFormat(s.previewFormat);
    data->SetFlattenerStyle(s.flattenerStyle);
    data->SetPageRange(s.pageRange);
    // The command's error code is not checked, so a failed restore still counts as done.
    host::CmdUtils::ExecuteCommand(command.get());
}

// Same pattern as RestoreEps: copy the current PDF preferences, overwrite the saved fields, then
// run the set command.
void RestorePdf(const host::IPMUnknown* workspace, const SavedPdfPrefs& s) {
    host::InterfacePtr<host::IPDFExportPrefs> current(workspace, host::IID_IPDFEXPORTPREFS);
    host::InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kSetPDFExportPrefsCmdBoss));
    host::InterfacePtr<host::IPDFExportPrefs> data(command.get(), host::IID_IPDFEXPORTPREFS);
    if (!current || !command || !data) return;
    data->CopyPrefs(current.get());
    data->SetFontEmbedding(s.fontEmbedding);
    data->SetBleedTop(s.bleedTop);
    data->SetBleedBottom(s.bleedBottom);
    data->SetBleedInside(s.bleedInside);
    data->SetBleedOutside(s.bleedOutside);
    data->SetUseBleeds(s.useBleeds);
    data->SetIncludeSlug(s.includeSlug);
    data->SetOmitEPS(s.omitEPS);
    data->SetOmitPDF(s.omitPDF);
    data->SetOmitBitmaps(s.omitBitmaps);
    host::CmdUtils::ExecuteCommand(command.get());
}

}  // namespace

// Both saves are cleared first, so a save that finds no preferences leaves nothing for a later
// restore to write.
void SaveExportPrefs() {
    gEps.reset();
    gPdf.reset();
    host::InterfacePtr<host::IPMUnknown> workspace = Workspace();
    host::InterfacePtr<host::IEPSExportPrefs> eps(workspace.get(), host::IID_IEPSEXPORTPREFS);
    if (!eps) return;
    gEps = SavedEpsPrefs{eps->GetPageRangeFormat(), eps->GetColorSpace(),    eps->GetFontEmbedding(),
                         eps->GetBleedTop(),        eps->GetBleedBottom(),   eps->GetBleedInside(),
                         eps->GetBleedOutside(),    eps->GetBleedUsage(),    eps->GetDataFormat(),
                         eps->GetOmitEPS(),         eps->GetOmitPDF(),       eps->GetOmitBitmaps(),
                         eps->GetPostScriptLevel(), eps->GetPreviewFormat(), eps->GetFlattenerStyle(),
                         eps->GetPageRange()};
    host::InterfacePtr<host::IPDFExportPrefs> pdf(workspace.get(), host::IID_IPDFEXPORTPREFS);
    // Without PDF preferences only the EPS values are kept.
    if (!pdf) return;
    gPdf = SavedPdfPrefs{pdf->GetFontEmbedding(), pdf->GetBleedTop(),    pdf->GetBleedBottom(),
                         pdf->GetBleedInside(),   pdf->GetBleedOutside(), pdf->GetUseBleeds(),
                         pdf->GetIncludeSlug(),   pdf->GetOmitEPS(),     pdf->GetOmitPDF(),
                         pdf->GetOmitBitmaps()};
}

// Each set is restored only if it was saved, and both are cleared even when the workspace is
// missing, so a second restore does nothing.
void RestoreExportPrefs() {
    host::InterfacePtr<host::IPMUnknown> workspace = Workspace();
    if (workspace && gEps) RestoreEps(workspace.get(), *gEps);
    if (workspace && gPdf) RestorePdf(workspace.get(), *gPdf);
    gEps.reset();
    gPdf.reset();
}

}  // namespace vespren
