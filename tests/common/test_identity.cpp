// The common code's tests run it as a plug-in of their own, with the routes of
// a plug-in that may reach every code of the family.
#include <array>

#include "common/plugin_identity.h"

namespace {

constexpr std::array kRoutes{
    RouteEntry{kJolexCode, host::PMIID{0x1A7300}},     RouteEntry{kPlenwiseCode, host::PMIID{0x11B806}},
    RouteEntry{kFoldwrightCode, host::PMIID{0x1E6400}}, RouteEntry{kMergeCode, host::PMIID{0x1B9B08}},
    RouteEntry{kScriptLauncherCode, host::PMIID{0x12D800}},
};
constexpr std::array<int32_t, 0> kNoDrawEvents{};

constexpr PluginIdentity kIdentity{
    "CommonTests", "TEST", 0x7E5700, host::PMIID{}, "", host::ClassID{}, kNoDrawEvents, kRoutes,
};

}  // namespace

const PluginIdentity& ThisPlugIn() { return kIdentity; }
void DeliverableStartup() {}
void DeliverableShutdownFirst() {}
void DeliverableShutdownLast() {}
uint32_t DeliverableIdleRun() { return 500; }
void DispatchModuleMessage(ParameterBlock* block) { block->status = -1; }
