// Vespren's module entry: what other plug-ins may ask of it.
#include "common/plugin_identity.h"

namespace {
// Status of a message whose opcode Vespren does not know.
constexpr int32_t kUnknownOpcodeStatus = -1;
}  // namespace

void DispatchModuleMessage(ParameterBlock* block) { block->status = kUnknownOpcodeStatus; }
