// "KVN Memory": the family's session memory service as a plug-in. It adds the
// service and its test control to the session boss; nothing else.
#include <new>

#include "host/host_ids.h"
#include "host/plugin.h"
#include "memory_control_impl.h"
#include "memory_service_impl.h"

namespace kvn_memory {
namespace {

// The family's own implementation numbers, beside the interface numbers they serve.
constexpr uint32_t kPluginId = 0xFA500;
constexpr host::ImplementationID kMemoryServiceImpl{0xFA501};
constexpr host::ImplementationID kMemoryControlImpl{0xFA5F1};

constexpr host::RegistrationEntry kControlEntry = host::MakeRegistrationEntry<KVNMemoryControl>(kMemoryControlImpl, nullptr);
constexpr host::RegistrationEntry kServiceEntry = host::MakeRegistrationEntry<KVNMemoryService>(kMemoryServiceImpl, &kControlEntry);
const host::RegistrationEntry* const kRegistrationHead = &kServiceEntry;

constexpr host::InterfaceBinding kSessionInterfaces[] = {
    {kvn::IID_IKVNMEMORY, kMemoryServiceImpl},
    {kvn::IID_IKVNMEMORYCONTROL, kMemoryControlImpl},
};
constexpr host::AddInDefinition kAddIns[] = {{host::kSessionBoss, kSessionInterfaces}};

const host::ResourceTable kResources{
    .name = "KVN Memory",
    .pluginId = kPluginId,
    .bosses = {},
    .addIns = kAddIns,
    .services = {},
    .strings = {},
};

}  // namespace
}  // namespace kvn_memory

extern "C" __attribute__((visibility("default"))) host::IPlugIn* GetPlugIn() {
    static host::PlugInObject plugIn(kvn_memory::kRegistrationHead, kvn_memory::kResources);
    return &plugIn;
}
