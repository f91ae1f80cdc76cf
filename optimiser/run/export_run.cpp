/*
 * Runs one EPS export of a document while a shared hook state in RunState().hooks says what to
 * export and where. ExportRun creates a RunHookActivation, which fills that state and a UID set of
 * the run items, then RunEPSExport applies a memory setting and executes the host's EPS export
 * command, with the alert mode switched and a progress bracket opened around it.
 * SetRunOutputOptions, SetRunPageSelection and DecideDrawEvent read the same state to point the
 * output at the run file and its pages and to answer whether an item outside the run is drawn.
 * When ExportRun returns, the activation's destructor clears the pointers and the active flag, so
 * those three functions then do nothing.
 */
#include "run/export_run.h"

#include "common/hooks_active.h"
#include "host/cmd_utils.h"
#include "host/command_data.h"
#include "host/export_commands.h"
#include "host/output_prefs.h"
#include "host/session.h"
#include "host/document.h"
#include "host/file_utils.h"
#include "host/host_ids.h"
#include "host/page_list.h"
#include "run/replacement_frames.h"

namespace plenwise {
namespace {

constexpr int32_t kRunPSMemoryKB = 999999;

RunExporter gExporter = &ExportRun;

// Returns a null interface when there is no session or the application lacks the interface, so
// every caller tests it before use.
host::InterfacePtr<host::IIntData> AlertMode() {
    host::ISession* session = host::GetExecutionContextSession();
    host::InterfacePtr<host::IPMUnknown> application(session != nullptr ? session->QueryApplication() : nullptr);
    return host::InterfacePtr<host::IIntData>(application.get(), host::IID_IEXPORTALERTMODE);
}

// Runs the host's EPS export of the document to the file without user
// interface; kFailure when a command or interface is missing.
host::ErrorCode RunEPSExport(host::IDocument* document, const host::IDFile& file) {
    host::ISession* session = host::GetExecutionContextSession();
    if (session == nullptr) return host::kFailure;
    {
        host::InterfacePtr<host::ICommand> memory(host::CmdUtils::CreateCommand(host::kSetPSMemoryPrefsCmdBoss));
        host::InterfacePtr<host::IIntData> value(memory.get(), host::IID_IPSMEMORYPREFS);
        if (!memory || !value) return host::kFailure;
        value->Set(kRunPSMemoryKB);
        host::CmdUtils::ExecuteCommand(memory.get());
    }
    host::InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(host::kEPSExportCmdBoss));
    host::InterfacePtr<host::IEPSExportCmdData> data(command.get(), host::IID_IEPSEXPORTCMDDATA);
    host::InterfacePtr<host::IIntData> openAfter(command.get(), host::IID_IEPSEXPORTOPENAFTER);
    // Any missing command or interface returns kFailure before the alert mode is touched, so
    // nothing needs restoring on this path.
    if (!command || !data || !openAfter) return host::kFailure;
    data->Set(file, document, 1, nullptr);
    openAfter->Set(0);
    host::InterfacePtr<host::IPMUnknown> application(session->QueryApplication());
    if (!application) return host::kFailure;
    host::InterfacePtr<host::IIntData> alertMode = AlertMode();
    // The former alert mode is kept so it is restored after the command whatever the command's
    // result; with no interface, 0 stands in and is never written back.
    const int32_t formerAlertMode = alertMode ? alertMode->Get() : 0;
    if (alertMode) alertMode->Set(1);
    host::InterfacePtr<host::IProgressBracket> progress(session, host::IID_IPROGRESSBRACKET);
    if (progress) progress->Open(1, 0);
    // The progress bracket encloses only the command's execution; a missing bracket interface does
    // not stop the export.
    const host::ErrorCode result = host::CmdUtils::ExecuteCommand(command.get());
    if (progress) progress->Close(0);
    if (alertMode) alertMode->Set(formerAlertMode);
    return result;
}

}  // namespace

RunExporter CurrentRunExporter() { return gExporter; }
// A null exporter falls back to ExportRun, so CurrentRunExporter never returns null to the callers
// that invoke it.
void SetRunExporter(RunExporter exporter) { gExporter = exporter != nullptr ? exporter : &ExportRun; }

RunHookActivation::RunHookActivation(const PageIndexList* pages, const host::UIDList* runItems,
                                     const host::IDFile* outputFile, int16_t outputOptionsValue, int16_t pageKind,
                                     int32_t masterSpreadIndex) {
    RunHookState& hooks = RunState().hooks;
    hooks.hooksActive = 1;
    SetHooksActive(true);
    hooks.exportFailed = 0;
    // The pointers are stored, not copied, so the page list, item list and file must stay valid
    // until the destructor clears them.
    hooks.pageIndexes = pages;
    hooks.runItems = runItems;
    hooks.outputOptionsValue = outputOptionsValue;
    hooks.outputFile = outputFile;
    hooks.pageKind = pageKind;
    hooks.masterSpreadIndex = masterSpreadIndex;
    // The set is rebuilt from the UID values so DecideDrawEvent looks an item up without scanning
    // the list; a null item list leaves it empty.
    hooks.runItemSet.clear();
    if (runItems != nullptr) {
        hooks.runItemSet.reserve(static_cast<size_t>(runItems->Length()));
        for (host::UID uid : *runItems) hooks.runItemSet.insert(uid.Get());
    }
}

// Only the active flag, the pointers and the set are reset; exportFailed and the option values
// keep their last values, which the hook functions ignore because they test the pointers or the
// flag first.
RunHookActivation::~RunHookActivation() {
    RunHookState& hooks = RunState().hooks;
    hooks.hooksActive = 0;
    SetHooksActive(false);
    hooks.pageIndexes = nullptr;
    hooks.runItems = nullptr;
    hooks.outputFile = nullptr;
    hooks.runItemSet.clear();
}

void ExportRun(host::IDocument* document, const PageIndexList* pages, const host::UIDList* runItems,
               const host::IDFile* outputFile, int16_t outputOptionsValue, int16_t pageKind, int32_t masterSpreadIndex,
               int16_t* failed) {
    RunHookActivation activation(pages, runItems, outputFile, outputOptionsValue, pageKind, masterSpreadIndex);
    RunHookState& hooks = RunState().hooks;
    // Nothing exported is never a success: the caller would replace items by
    // a file that was not written.
    hooks.exportFailed = 1;
    // For example, a null page list leaves exportFailed at 1, and *failed gets 1 even though no
    // command ran.
    if (pages != nullptr && document != nullptr && outputFile != nullptr) {
        const host::ErrorCode result = RunEPSExport(document, *outputFile);
        hooks.exportFailed = result != host::kSuccess ? 1 : 0;
    }
    // The flag is ORed in and never cleared here, so one status shared across several exports
    // stays 1 once any of them fails.
    if (failed != nullptr && hooks.exportFailed == 1) *failed |= 1;
}

void SetRunOutputOptions(host::IPrintData* printData) {
    const RunHookState& hooks = RunState().hooks;
    if (printData == nullptr || hooks.outputFile == nullptr) return;
    printData->CopyOutputOptions(nullptr, 1);
    printData->SetOutputFlag(hooks.outputOptionsValue != 0);
    printData->SetOutputMode(1);
    printData->SetOutputFileName(host::FileUtils::SysFileToPMString(*hooks.outputFile));
    printData->SetLastSetting(0);
}

void SetRunPageSelection(host::IPrintPageSelection* selection) {
    const RunHookState& hooks = RunState().hooks;
    if (selection == nullptr || hooks.pageIndexes == nullptr) return;
    host::IDataBase* db = selection->GetDataBase();
    if (db == nullptr) return;
    host::InterfacePtr<host::IDocument> document(host::UIDRef(db, db->GetRootUID()), host::IID_IDOCUMENT);
    if (!document) return;
    host::UIDList pages(db);
    const PageIndexList& list = *hooks.pageIndexes;
    // Document pages are looked up by index in the document's page list, master pages through
    // PageUIDOf with the stored master spread index; any other page kind still calls SetPages,
    // with an empty list.
    if (hooks.pageKind == kDocumentPages) {
        host::InterfacePtr<host::IPageList> pageList(document.get(), host::IID_IPAGELIST);
        if (!pageList) return;
        selection->PrepareForPageList();
        for (int32_t i = 0; i < list.count; ++i) pages.Append(pageList->GetNthPageUID(list.indexes[i]));
    } else if (hooks.pageKind == kMasterPages) {
        for (int32_t i = 0; i < list.count; ++i)
            pages.Append(PageUIDOf(document.get(), kMasterPages, list.indexes[i], hooks.masterSpreadIndex));
    }
    selection->SetPages(pages, 0);
}

int16_t DecideDrawEvent(int32_t eventType, const host::UIDRef& item, uint32_t flags) {
    const RunHookState& hooks = RunState().hooks;
    // Trace: while active, event 10518 with flags 0x201 for an item of the run's database whose
    // UID is not in the set gives 1; a null or empty run list, another event or a missing flag bit
    // always gives 0.
    if (hooks.hooksActive == 0 || eventType != kDrawItemEvent || (flags & kDrawItemFlag) == 0) return 0;
    if (hooks.runItems == nullptr || hooks.runItems->IsEmpty()) return 0;
    if (item.GetDataBase() != hooks.runItems->GetDataBase()) return 0;
    return hooks.runItemSet.count(item.GetUID().Get()) != 0 ? 0 : 1;
}

}  // namespace plenwise
