#include "run/export_run.h"

#include "common/hooks_active.h"
#include "host/cmd_utils.h"
#include "host/host_ids.h"

namespace plenwise {
namespace {

// The host's EPS export command.
constexpr host::ClassID kEPSExportCmdBoss{2575};

RunExporter gExporter = &ExportRun;

}  // namespace

RunExporter CurrentRunExporter() { return gExporter; }
void SetRunExporter(RunExporter exporter) { gExporter = exporter != nullptr ? exporter : &ExportRun; }

RunHookActivation::RunHookActivation(const PageIndexList* pages, const host::UIDList* runItems,
                                     const host::IDFile* outputFile, int16_t outputOptionsValue, int16_t pageKind,
                                     int32_t masterSpreadIndex) {
    RunHookState& hooks = RunState().hooks;
    hooks.hooksActive = 1;
    SetHooksActive(true);
    hooks.exportFailed = 0;
    hooks.pageIndexes = pages;
    hooks.runItems = runItems;
    hooks.outputOptionsValue = outputOptionsValue;
    hooks.outputFile = outputFile;
    hooks.pageKind = pageKind;
    hooks.masterSpreadIndex = masterSpreadIndex;
    hooks.runItemSet.clear();
    if (runItems != nullptr) {
        hooks.runItemSet.reserve(static_cast<size_t>(runItems->Length()));
        for (host::UID uid : *runItems) hooks.runItemSet.insert(uid.Get());
    }
}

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
    if (pages != nullptr && document != nullptr && outputFile != nullptr) {
        host::InterfacePtr<host::ICommand> command(host::CmdUtils::CreateCommand(kEPSExportCmdBoss));
        if (command) hooks.exportFailed = host::CmdUtils::ExecuteCommand(command.get()) != host::kSuccess ? 1 : 0;
    }
    if (failed != nullptr && hooks.exportFailed == 1) *failed |= 1;
}

int16_t DecideDrawEvent(int32_t eventType, const host::UIDRef& item, uint32_t flags) {
    const RunHookState& hooks = RunState().hooks;
    if (hooks.hooksActive == 0 || eventType != kDrawItemEvent || (flags & kDrawItemFlag) == 0) return 0;
    if (hooks.runItems == nullptr || hooks.runItems->IsEmpty()) return 0;
    if (item.GetDataBase() != hooks.runItems->GetDataBase()) return 0;
    return hooks.runItemSet.count(item.GetUID().Get()) != 0 ? 0 : 1;
}

}  // namespace plenwise
