// One host export of the job document's pages with the driver's hooks on:
// EPS through command 2575, PDF through command 9477.
#include <algorithm>

#include "common/hooks_active.h"
#include "host/cmd_utils.h"
#include "host/command_data.h"
#include "host/document.h"
#include "host/export_commands.h"
#include "host/export_prefs.h"
#include "host/host_ids.h"
#include "host/page_list.h"
#include "host/session.h"
#include "page_pass/element_export.h"

namespace vespren {
namespace {

using host::InterfacePtr;

// The hook state's flag and the shared flag set through SetHooksActive always change together.
void SetActive(bool active) {
    HookState().hooksActive = active ? 1 : 0;
    SetHooksActive(active);
}

// Runs the command inside the session's progress bracket where it has one.
// False when the command failed.
bool ExecuteInBracket(host::ICommand* command) {
    // The bracket is closed whether or not the command succeeded; only kSuccess counts as success.
    host::ISession* session = host::GetExecutionContextSession();
    InterfacePtr<host::IProgressBracket> bracket(session, host::IID_IPROGRESSBRACKET);
    if (bracket) bracket->Open(1, 0);
    const host::ErrorCode code = host::CmdUtils::ExecuteCommand(command);
    if (bracket) bracket->Close(0);
    return code == host::kSuccess;
}

// False when an interface the export needs is missing or the command failed.
bool ExportEps(host::IDocument* document, const host::IDFile& file) {
    // Hands the document and file to the EPS command, keeps the file from being opened after
    // export, and sets the application's alert mode to 1 for the command only.
    InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kEPSExportCmdBoss));
    InterfacePtr<host::IEPSExportCmdData> data(command.get(), host::IID_IEPSEXPORTCMDDATA);
    InterfacePtr<host::IIntData> openAfter(command.get(), host::IID_IEPSEXPORTOPENAFTER);
    host::ISession* session = host::GetExecutionContextSession();
    InterfacePtr<host::IPMUnknown> application(session != nullptr ? session->QueryApplication() : nullptr);
    // Any missing interface fails the export before the alert mode is touched.
    if (!command || !data || !openAfter || !application) return false;
    data->Set(file, document, 1, nullptr);
    openAfter->Set(0);
    InterfacePtr<host::IIntData> alertMode(application.get(), host::IID_IEXPORTALERTMODE);
    const int32_t savedAlertMode = alertMode ? alertMode->Get() : 0;
    if (alertMode) alertMode->Set(1);
    const bool ok = ExecuteInBracket(command.get());
    // The saved alert mode is put back whatever the command's outcome.
    if (alertMode) alertMode->Set(savedAlertMode);
    return ok;
}

// Builds the PDF command from the workspace's own export and output preferences, then narrows it
// to the given pages and file.
bool ExportPdf(const host::UIDRef& documentRef, host::IDocument* document, const PageIndexList& pages,
               const host::IDFile& file) {
    InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kPDFExportCmdBoss));
    host::ISession* session = host::GetExecutionContextSession();
    InterfacePtr<host::IPMUnknown> workspace(session != nullptr ? session->QueryWorkspace() : nullptr);
    if (!command || !workspace) return false;

    InterfacePtr<host::IPDFExportPrefs> prefs(command.get(), host::IID_IPDFEXPORTPREFS);
    InterfacePtr<host::IPDFExportPrefs> workspacePrefs(workspace.get(), host::IID_IPDFEXPORTPREFS);
    InterfacePtr<host::IPDFOutputPrefs> output(command.get(), host::IID_IPDFOUTPUTPREFS);
    InterfacePtr<host::IPDFOutputPrefs> workspaceOutput(workspace.get(), host::IID_IPDFOUTPUTPREFS);
    if (!prefs || !workspacePrefs || !output || !workspaceOutput) return false;
    prefs->CopyPrefs(workspacePrefs.get());
    output->CopyPrefs(workspaceOutput.get());
    // The target document and the no-dialog flag are set only where the command offers them; the
    // export goes ahead without either.
    if (InterfacePtr<host::IUIDData> target(command.get(), host::IID_IUIDDATA); target) target->Set(documentRef);
    if (InterfacePtr<host::IIntData> noDialog(command.get(), host::IID_IPDFEXPORTNODIALOG); noDialog)
        noDialog->Set(1);

    InterfacePtr<host::ISysFileData> fileData(command.get(), host::IID_ISYSFILEDATA);
    InterfacePtr<host::IIntData> viewAfter(command.get(), host::IID_IPDFEXPORTVIEWAFTER);
    InterfacePtr<host::IPageList> pageList(document, host::IID_IPAGELIST);
    InterfacePtr<host::IPageRangeData> range(command.get(), host::IID_IPAGERANGEDATA);
    if (!fileData || !viewAfter || !pageList || !range) return false;
    fileData->Set(file);
    viewAfter->Set(0);

    host::IDataBase* db = documentRef.GetDataBase();
    host::UIDList pageUIDs(db);
    // Indexes count from 0 in the document's page list: index 3 selects the fourth page's UID.
    for (int32_t i = 0; i < pages.count; ++i) pageUIDs.Append(pageList->GetNthPageUID(pages.indexes[i]));
    command->SetItemList(pageUIDs);
    range->Clear();
    range->SetDataBase(db);
    // The page range receives the same pages as the command's item list.
    for (int32_t i = 0; i < pageUIDs.Length(); ++i) range->AppendPage(pageUIDs.GetRef(i));
    host::PMString name;
    document->GetName(name);
    range->SetExportName(name);
    return ExecuteInBracket(command.get());
}

}  // namespace

void RunHostExport(const host::UIDRef& document, const PageIndexList* pages, const host::UIDList* elementItems,
                   bool asPdf, const host::IDFile& file, int16_t* result) {
    // A null page list fails without activating the hooks or touching the hook state.
    if (pages == nullptr) {
        // Without pages no file is written: a failed export, as below.
        if (result != nullptr) *result |= 1;
        return;
    }
    SetActive(true);
    ExportHookState& state = HookState();
    state.pageIndexes = pages;
    state.elementItems = elementItems;
    state.elementSorted.clear();
    if (elementItems != nullptr)
        for (host::UID uid : *elementItems) state.elementSorted.push_back(uid.Get());
    // A sorted copy of the element's UIDs lets the draw hook use binary search instead of scanning
    // the list for every item it is asked about.
    std::sort(state.elementSorted.begin(), state.elementSorted.end());
    // Marks which list the sorted copy belongs to; ElementHolds falls back to scanning any other
    // list.
    state.elementSortedOf = elementItems;
    // Points at the caller's file, which lives only for the duration of this call.
    state.outputFile = &file;

    InterfacePtr<host::IDocument> documentObject(document, host::IID_IDOCUMENT);
    // An export that could not even be set up has written no file: it fails
    // as a failed command does, so the element is never taken as made.
    const bool ok = documentObject && (asPdf ? ExportPdf(document, documentObject.get(), *pages, file)
                                            : ExportEps(documentObject.get(), file));
    // Failure only ORs bit 1 in; a caller's `result` that already held bits keeps them.
    if (!ok && result != nullptr) *result |= 1;
    // Clearing the owner mark means a later list is never checked against this call's sorted copy.
    state.elementSortedOf = nullptr;
    SetActive(false);
}

}  // namespace vespren
