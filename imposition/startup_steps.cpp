// Foldwright's own steps inside the shared start-up and shutdown frame.
#include "common/plugin_identity.h"

void DeliverableStartup() {}

void DeliverableShutdownFirst() {}

void DeliverableShutdownLast() {}
