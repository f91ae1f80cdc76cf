// The benchmarks run the common code as a plug-in of their own that reaches
// no other plug-in: only the memory runtime is measured.
#include <array>

#include "common/plugin_identity.h"

namespace {

constexpr std::array<RouteEntry, 0> kNoRoutes{};
constexpr std::array<int32_t, 0> kNoDrawEvents{};

constexpr PluginIdentity kIdentity{
    "CommonBench", "BNCH", 0x7E5800, host::PMIID{}, "", host::ClassID{}, kNoDrawEvents, kNoRoutes,
};

}  // namespace

const PluginIdentity& ThisPlugIn() { return kIdentity; }
void DeliverableStartup() {}
void DeliverableShutdownFirst() {}
void DeliverableShutdownLast() {}
uint32_t DeliverableIdleRun() { return 500; }
void DispatchModuleMessage(ParameterBlock* block) { block->status = -1; }
