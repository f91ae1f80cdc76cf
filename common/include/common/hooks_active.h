// Set only while this plug-in's own export command runs; every print hook,
// draw handler and PostScript provider body does nothing while it is clear,
// so the user's own prints and exports pass unchanged.
#pragma once

bool HooksActive();
void SetHooksActive(bool active);
