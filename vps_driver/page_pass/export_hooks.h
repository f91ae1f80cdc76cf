// What the driver's print-setup provider, draw handler and PostScript
// insertion provider do. Each does nothing (and leaves its handled flag
// alone, answering "not handled" to draw events) unless the driver's own
// element export is running, so the user's prints and exports pass as they are.
#pragma once

#include <cstdint>

#include "host/print_data.h"
#include "host/print_setup.h"
#include "host/ps_insertion.h"

namespace vespren {

// The output goes to the element file.
void SetOutputOptionsHook(int16_t* handled, host::IPrintData* printData);
// The output holds the element's page alone.
void SetPageSelectionHook(int16_t* handled, host::IPrintData* printData, host::IPrintPageSelection* pages);
// The export command's own file handling stays.
void SetPrintToFileHook(int16_t* handled, host::IPrintData* printData);
// 1 suppresses an item of the page that is not part of the element.
int16_t ElementDrawEventHook(int32_t eventType, void* eventData);
// Marker comments and prolog PostScript; `handled` is always set.
void InsertPostScriptHook(uint8_t* handled, int32_t kind, int32_t flag, host::IPostScriptWriter* writer);

}  // namespace vespren
