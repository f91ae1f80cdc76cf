// Each file of export implementations registers its classes here; the class
// table is export_classes.cpp.
#pragma once

#include "host/plugin.h"

namespace host::exp {

void RegisterExportDataImplementations(IImplementationRegistry& registry);
void RegisterExportCommandImplementations(IImplementationRegistry& registry);
void RegisterDocUpkeepImplementations(IImplementationRegistry& registry);

}  // namespace host::exp

namespace host {

void RegisterExportClasses(IImplementationRegistry& registry);
const ResourceTable& ExportResources();

}  // namespace host
