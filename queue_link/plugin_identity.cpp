// What the common code needs to know about Jolex.
#include "common/plugin_identity.h"

#include <array>

#include "plugin_ids.h"

namespace {

using namespace jolex;

// Each route pairs a code with an interface ID; the first route's ID has the same value as
// kIDPrefix.
constexpr std::array kRoutes{
    RouteEntry{kJolexCode, host::PMIID{0x1A7300}},
    RouteEntry{kMergeCode, host::PMIID{0x1B9B08}},
    RouteEntry{kScriptLauncherCode, host::PMIID{0x12D800}},
    RouteEntry{kLinkCode, host::PMIID{0x169B00}},
};
// An empty array, so the identity names no draw events.
constexpr std::array<int32_t, 0> kDrawEvents{};

constexpr PluginIdentity kIdentity{
    "Jolex", "Jolex", kIDPrefix, IID_IJOLEXIDLETASK, "0x1A7300kJolexIdleTaskKey", host::ClassID{}, kDrawEvents, kRoutes,
};

}  // namespace

// Returns the one static identity, so every caller gets the same object.
const PluginIdentity& ThisPlugIn() { return kIdentity; }
