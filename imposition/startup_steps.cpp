// Foldwright's own steps inside the shared start-up and shutdown frame.
#include "common/plugin_identity.h"
#include "file_menu.h"
#include "foldwright_prefs.h"

void DeliverableStartup() {
    foldwright::LoadFoldwrightPrefs();
    foldwright::AddFileMenuEntries();
}

void DeliverableShutdownFirst() {}

void DeliverableShutdownLast() {}
