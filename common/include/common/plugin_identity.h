// What each deliverable tells the common code about itself. The common code is
// written once; every deliverable defines ThisPlugIn() and the hooks below, and
// gets its own copy of the common code's state (last memory error, sender code,
// preferences) because each library keeps its symbols to itself.
#pragma once

#include <cstdint>
#include <span>

#include "common/module_records.h"
#include "host/ids.h"

struct RouteEntry {
    PluginCode code;
    host::PMIID sessionInterface;
};

struct PluginIdentity {
    const char* name;         // "Vespren"
    const char* classPrefix;  // "TGPD"
    uint32_t idPrefix;        // 0x10FD00
    // Session interface of the idle task; invalid for a plug-in without one.
    host::PMIID idleTaskInterface;
    // String key of the idle task's name.
    const char* idleTaskNameKey;
    // Class of the draw-event handler boss; invalid for a plug-in without one.
    host::ClassID drawHandlerClass;
    // Draw events the handler registers for, in order.
    std::span<const int32_t> drawEvents;
    // The router's rows: the codes this plug-in may send to.
    std::span<const RouteEntry> routes;
};

const PluginIdentity& ThisPlugIn();

// The deliverable's own parts of the start-up and shutdown frame.
void DeliverableStartup();
// Runs before the frame unregisters the draw handler and uninstalls the idle task.
void DeliverableShutdownFirst();
// Runs after the idle task was uninstalled (not reached without one).
void DeliverableShutdownLast();
// The deliverable's idle work; returns the delay before the next run.
uint32_t DeliverableIdleRun();
// The deliverable's module dispatcher.
void DispatchModuleMessage(ParameterBlock* block);
