// What the common code needs to know about Foldwright.
#include "common/plugin_identity.h"

#include <array>

#include "plugin_ids.h"

namespace {

using namespace foldwright;

// Foldwright sends no module messages.
constexpr std::array<RouteEntry, 0> kRoutes{};
constexpr std::array<int32_t, 0> kDrawEvents{};

constexpr PluginIdentity kIdentity{
    "Foldwright", "FLDW", kIDPrefix, host::PMIID{}, "", host::ClassID{}, kDrawEvents, kRoutes,
};

}  // namespace

const PluginIdentity& ThisPlugIn() { return kIdentity; }
