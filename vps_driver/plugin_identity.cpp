// What the common code needs to know about Vespren.
#include "common/plugin_identity.h"

#include <array>

#include "plugin_ids.h"

namespace {

using namespace vespren;

// Each route pairs a plug-in code with a host interface ID; the table reaches the common code only
// through kIdentity.
constexpr std::array kRoutes{
    RouteEntry{kJolexCode, host::PMIID{0x1A7300}},
    RouteEntry{kPlenwiseCode, host::PMIID{0x11B806}},
    RouteEntry{kFoldwrightCode, host::PMIID{0x1E6400}},
    RouteEntry{kMergeCode, host::PMIID{0x1B9B08}},
    RouteEntry{kScriptLauncherCode, host::PMIID{0x12D800}},
};
constexpr std::array<int32_t, 4> kDrawEvents{10518, 10519, 10520, 10524};

// Bundles the name, code, ID prefix, idle-task interface and key, draw-handler boss, the draw
// events and the routes into one constant.
constexpr PluginIdentity kIdentity{
    "Vespren", "TGPD", kIDPrefix, IID_ITGPDIDLETASK, "0x10FD00kTGPDIdleTaskKey", kTGPDDrawHandlerBoss, kDrawEvents, kRoutes,
};

}  // namespace

// Returns a constant with static storage, so the reference stays valid for the program's life.
const PluginIdentity& ThisPlugIn() { return kIdentity; }
