// The module interface through which other plug-ins reach this one
// (<P>Module): it hands each block, unchanged, to the deliverable's dispatcher.
#pragma once

#include "kvn/module_interface.h"

class PluginModule : public host::CPMUnknown<kvn::IModule> {
public:
    explicit PluginModule(host::IPMUnknown* boss) : CPMUnknown(boss) {}
    void Execute(ParameterBlock* block) override;
};
