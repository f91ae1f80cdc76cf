// Jolex's module entry: what other plug-ins may ask of it. Only the status
// word is answered; the reply record stays as the sender filled it.
#include "module_dispatcher.h"

#include "common/host_ui.h"
#include "common/plugin_identity.h"
#include "engine_post.h"
#include "heartbeat.h"
#include "host/pm_string.h"
#include "hot_folder.h"
#include "job_script.h"
#include "jolex_prefs.h"

namespace {

// Status of a message whose opcode Jolex does not know.
constexpr int16_t kUnknownOpcodeStatus = -1;
// Jolex's settings dialog in its resources.
constexpr int32_t kJolexDialogResource = 253;
constexpr int32_t kJolexDialogKind = 1;

// Argument pointer slot i of the message; a missing record reads as null.
template <class T>
T* Slot(const ParameterBlock& block, int index) {
    return block.params != nullptr ? static_cast<T*>(block.params->pointers[index]) : nullptr;
}

int16_t CopyBaseFolderPath(host::PMString* out) {
    if (out != nullptr) out->SetString(Prefs().queue.baseFolderPath.View());
    return 0;
}

int16_t OpenJolexDialog() {
    OpenPluginDialog(kJolexDialogResource, kJolexDialogKind);
    return 0;
}

int16_t Execute(const ParameterBlock& block) {
    switch (block.opcode) {
        case kStartHeartbeatOpcode: return StartHeartbeat();
        case kStopHeartbeatOpcode: return StopHeartbeat();
        case kPostJobMessageOpcode:
            return PostJobMessage(Slot<const host::PMString>(block, 0), Slot<host::PMString>(block, 1),
                                  Slot<const host::PMString>(block, 2));
        case kRunChosenJobFileOpcode: return RunChosenJobFile();
        case kStartFolderWatcherOpcode: return StartFolderWatcher();
        case kStopFolderWatcherOpcode: return StopFolderWatcher();
        case kCopyBaseFolderPathOpcode: return CopyBaseFolderPath(Slot<host::PMString>(block, 0));
        case kOpenJolexDialogOpcode: return OpenJolexDialog();
        default: return kUnknownOpcodeStatus;
    }
}

}  // namespace

void ExecuteModuleOpcode(ParameterBlock* block) {
    if (block == nullptr) return;
    block->status = 0;
    block->status = static_cast<int32_t>(Execute(*block));
}

void DispatchModuleMessage(ParameterBlock* block) { ExecuteModuleOpcode(block); }
