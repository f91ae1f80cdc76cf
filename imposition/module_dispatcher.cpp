// Foldwright's module entry: what other plug-ins may ask of it. No plug-in of
// the system sends to it; the product family's own tools do.
#include "common/plugin_identity.h"
#include "common/prefs_file.h"
#include "foldwright_prefs.h"

namespace {

// Status of a message whose opcode Foldwright does not know.
constexpr int32_t kUnknownOpcodeStatus = -1018;
// Sets the imposition flag from the int32 its first argument points to.
constexpr int32_t kSetImpositionFlagOpcode = 1414;

void SetImpositionFlag(ParameterBlock* block) {
    const ParamRecord* params = block->params;
    const auto* value = params != nullptr ? static_cast<const int32_t*>(params->pointers[0]) : nullptr;
    // Only 0 and 1 are flag values; the record is stored either way.
    if (value != nullptr && (*value == 0 || *value == 1))
        foldwright::FoldwrightPrefsRecord().impositionFlag = static_cast<uint8_t>(*value);
    WritePrefs();
    block->status = 0;
}

}  // namespace

void DispatchModuleMessage(ParameterBlock* block) {
    if (block->opcode == kSetImpositionFlagOpcode) {
        SetImpositionFlag(block);
        return;
    }
    block->status = kUnknownOpcodeStatus;
}
