// Foldwright's own steps inside the shared start-up and shutdown frame.
#include "common/plugin_identity.h"
#include "foldwright_prefs.h"

void DeliverableStartup() { foldwright::LoadFoldwrightPrefs(); }

void DeliverableShutdownFirst() {}

void DeliverableShutdownLast() {}
