/*
 * Module entry that passes each non-null parameter block to DispatchModuleMessage.
 */
#include "common/plugin_module.h"

#include "common/plugin_identity.h"

void PluginModule::Execute(ParameterBlock* block) {
    if (block != nullptr) DispatchModuleMessage(block);
}
