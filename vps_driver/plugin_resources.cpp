// Vespren's resource table: its boss classes, what it adds to the host's
// session and workspace, its services and its strings.
#include "plugin_resources.h"

#include <array>

#include "host/host_ids.h"
#include "plugin_ids.h"

namespace vespren {
namespace {

constexpr std::array kStartupShutdownInterfaces{
    host::InterfaceBinding{host::IID_ISTARTUPSHUTDOWN, host::ImplementationID{kTGPDStartupShutdownImpl}},
};
constexpr std::array kDrawHandlerInterfaces{
    host::InterfaceBinding{host::IID_IDRWEVTHANDLER, host::ImplementationID{kTGPDDrawHandlerImpl}},
};
constexpr std::array kSessionAddIns{
    host::InterfaceBinding{IID_ITGPDIDLETASK, host::ImplementationID{kTGPDIdleTaskImpl}},
    host::InterfaceBinding{IID_ITGPDMODULE, host::ImplementationID{kTGPDModuleImpl}},
};
constexpr std::array kWorkspaceAddIns{
    host::InterfaceBinding{IID_ITGPDAPPPREFS, host::ImplementationID{kTGPDAppPrefsImpl}},
};

constexpr std::array kBosses{
    host::BossDefinition{kTGPDStartupShutdownBoss, kStartupShutdownInterfaces},
    host::BossDefinition{kTGPDDrawHandlerBoss, kDrawHandlerInterfaces},
};
constexpr std::array kAddIns{
    host::AddInDefinition{host::kSessionBoss, kSessionAddIns},
    host::AddInDefinition{host::kWorkspaceBoss, kWorkspaceAddIns},
};
constexpr std::array kServices{
    host::ServiceRegistration{host::kStartupShutdownService, kTGPDStartupShutdownBoss},
};

}  // namespace

const host::ResourceTable& Resources() {
    static const host::ResourceTable table{"Vespren", kIDPrefix, kBosses, kAddIns, kServices, StringTable()};
    return table;
}

}  // namespace vespren
