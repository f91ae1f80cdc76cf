// Plenwise's module entry: what other plug-ins may ask of it. Until the
// optimiser's own work is in, the driver's two requests get the answers of
// an optimiser that has nothing to do: 571 optimised nothing (0), 574 finds
// no replacement tag on the item (1). Default driver settings send 571, so
// jobs run through.
#include "common/plugin_identity.h"

namespace {

// Status of a message whose opcode Plenwise does not know.
constexpr int32_t kUnknownOpcodeStatus = -1;

constexpr int32_t kOptimiseOpcode = 571;
constexpr int32_t kReadReplacementTagOpcode = 574;
constexpr int32_t kNothingOptimised = 0;
constexpr int32_t kNoReplacementTag = 1;

void Answer(ParameterBlock* block, int32_t result) {
    block->status = 0;
    if (block->reply != nullptr) block->reply->result = result;
}

}  // namespace

void DispatchModuleMessage(ParameterBlock* block) {
    switch (block->opcode) {
        case kOptimiseOpcode:
            Answer(block, kNothingOptimised);
            return;
        case kReadReplacementTagOpcode:
            Answer(block, kNoReplacementTag);
            return;
        default:
            block->status = kUnknownOpcodeStatus;
            return;
    }
}
