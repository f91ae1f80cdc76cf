// Vespren's module entry: what other plug-ins may ask of it.
#include "common/plugin_identity.h"
#include "messages/inbound_messages.h"

namespace vespren {
namespace {

// Status of a message whose opcode Vespren does not know.
constexpr int32_t kUnknownOpcodeStatus = -1;

// The result is written only when the block carries a reply record; with a null reply the
// handler's answer is dropped and only `status` reports anything.
void Answer(ParameterBlock* block, int16_t result) {
    if (block->reply != nullptr) block->reply->result = result;
}

}  // namespace

void HandleDriverMessage(ParameterBlock* block) {
    // Status starts at 0, so every known opcode reports success, even the driver check, which does
    // nothing else; only an unknown opcode changes it to -1.
    block->status = 0;
    switch (block->opcode) {
        case kStartJobOpcode:
            // These first handlers get the reply record or the parameters directly and are not
            // routed through Answer, so they must fill any reply themselves.
            HandleStartJob(block->reply, block->params);
            return;
        case kJobStatusOpcode:
            HandleJobStatus(block->params);
            return;
        case kDriverCheckOpcode:
            return;
        case kStepCompletionOpcode:
            HandleStepCompletion(block->reply);
            return;
        case kPpmlOptionsOpcode:
            Answer(block, HandlePpmlOptions(block->params));
            return;
        case kVpsOptionsOpcode:
            Answer(block, HandleVpsOptions(block->params));
            return;
        case kNamingOptionsOpcode:
            Answer(block, HandleNamingOptions(block->params, false));
            return;
        case kNamingOptionsWithCacheOpcode:
            // The same naming handler serves both opcodes; only the flag differs, true for the
            // variant with the cache.
            Answer(block, HandleNamingOptions(block->params, true));
            return;
        default:
            block->status = kUnknownOpcodeStatus;
            return;
    }
}

}  // namespace vespren

// The global entry point only forwards to the namespaced dispatcher, which owns the switch.
void DispatchModuleMessage(ParameterBlock* block) { vespren::HandleDriverMessage(block); }
