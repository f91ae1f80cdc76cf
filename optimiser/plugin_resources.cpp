// Plenwise's resource table: its boss classes, what it adds to the host's
// session and workspace, its services and its strings.
#include "plugin_resources.h"

#include <array>

#include "host/host_ids.h"
#include "plugin_ids.h"

namespace plenwise {
namespace {

constexpr std::array kStartupShutdownInterfaces{
    host::InterfaceBinding{host::IID_ISTARTUPSHUTDOWN, host::ImplementationID{kPLNWStartupShutdownImpl}},
};
constexpr std::array kDrawHandlerInterfaces{
    host::InterfaceBinding{host::IID_IDRWEVTHANDLER, host::ImplementationID{kPLNWDrawHandlerImpl}},
};
constexpr std::array kSessionAddIns{
    host::InterfaceBinding{IID_IPLNWIDLETASK, host::ImplementationID{kPLNWIdleTaskImpl}},
    host::InterfaceBinding{IID_IPLNWMODULE, host::ImplementationID{kPLNWModuleImpl}},
};
constexpr std::array kWorkspaceAddIns{
    host::InterfaceBinding{IID_IPLNWAPPPREFS, host::ImplementationID{kPLNWAppPrefsImpl}},
};

constexpr std::array kBosses{
    host::BossDefinition{kPLNWStartupShutdownBoss, kStartupShutdownInterfaces},
    host::BossDefinition{kPLNWDrawHandlerBoss, kDrawHandlerInterfaces},
};
constexpr std::array kAddIns{
    host::AddInDefinition{host::kSessionBoss, kSessionAddIns},
    host::AddInDefinition{host::kWorkspaceBoss, kWorkspaceAddIns},
};
constexpr std::array kServices{
    host::ServiceRegistration{host::kStartupShutdownService, kPLNWStartupShutdownBoss},
};

}  // namespace

const host::ResourceTable& Resources() {
    static const host::ResourceTable table{"Plenwise", kIDPrefix, kBosses, kAddIns, kServices, StringTable()};
    return table;
}

}  // namespace plenwise
