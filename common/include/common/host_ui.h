// Small helpers over the host's user-interface objects; on a server they find
// none and answer so.
#pragma once

#include <cstdint>

#include "host/pm_unknown.h"

// 1 when a dialog was opened, else 0.
int16_t OpenPluginDialog(int32_t resourceId, int32_t dialogKind);
// The page count of an object with a page list; -1 for null or none.
int32_t GetChildCount(const host::IPMUnknown* object);
// 1 when every step ran, else 0.
int16_t SetPanelWidgetState(int32_t panelId, int32_t widgetId, int32_t value, int32_t state, int16_t finish);
