// What the common code needs to know about Plenwise.
#include "common/plugin_identity.h"

#include <array>

#include "plugin_ids.h"

namespace {

using namespace plenwise;

// kPlenwiseCode routes through 0x11B806, the same number IID_IPLNWMODULE has in plugin_ids.h,
// which the session add-ins bind to the module implementation.
constexpr std::array kRoutes{
    RouteEntry{kPlenwiseCode, host::PMIID{0x11B806}},
    RouteEntry{kMergeCode, host::PMIID{0x1B9B08}},
    RouteEntry{kLinkCode, host::PMIID{0x169B00}},
};
constexpr std::array<int32_t, 1> kDrawEvents{10518};

constexpr PluginIdentity kIdentity{
    "Plenwise", "PLNW", kIDPrefix, IID_IPLNWIDLETASK, "0x11b800kPLNWIdleTaskKey", kPLNWDrawHandlerBoss, kDrawEvents, kRoutes,
};

}  // namespace

const PluginIdentity& ThisPlugIn() { return kIdentity; }
