/*
 * Keeps one process-wide flag, false until SetHooksActive changes it.
 */
#include "common/hooks_active.h"

namespace {
bool gHooksActive = false;
}

bool HooksActive() { return gHooksActive; }
void SetHooksActive(bool active) { gHooksActive = active; }
