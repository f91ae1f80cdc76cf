// Plenwise's module entry as the common module glue calls it.
#include "common/plugin_identity.h"
#include "module/optimiser_entry.h"

void DispatchModuleMessage(ParameterBlock* block) { plenwise::ExecuteOptimiserOpcode(block); }
