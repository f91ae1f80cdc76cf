// Each file of host implementations registers its classes here; the class
// table that binds them to bosses is document_classes.cpp.
#pragma once

#include "host/plugin.h"

namespace host::doc {

void RegisterDocumentImplementations(IImplementationRegistry& registry);
void RegisterSpreadImplementations(IImplementationRegistry& registry);
void RegisterItemImplementations(IImplementationRegistry& registry);
void RegisterTextImplementations(IImplementationRegistry& registry);
void RegisterLinkImplementations(IImplementationRegistry& registry);
void RegisterUtilityImplementations(IImplementationRegistry& registry);
void RegisterSignalImplementations(IImplementationRegistry& registry);
void RegisterExportPrefsImplementations(IImplementationRegistry& registry);
void RegisterCommandDataImplementations(IImplementationRegistry& registry);
void RegisterLayoutCommandImplementations(IImplementationRegistry& registry);

}  // namespace host::doc

namespace host {

// Every host class of documents, commands and the workspace's export
// preferences, and what they add to the workspace and the utility boss.
void RegisterDocumentClasses(IImplementationRegistry& registry);
const ResourceTable& DocumentResources();

}  // namespace host
