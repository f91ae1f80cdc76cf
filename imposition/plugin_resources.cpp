// Foldwright's resource table: its boss classes, what it adds to the host's
// session and workspace, its services and its strings.
#include "plugin_resources.h"

#include <array>

#include "host/host_ids.h"
#include "plugin_ids.h"

namespace foldwright {
namespace {

// The start-up/shutdown boss carries one interface. kServices then registers that boss with the
// host's start-up/shutdown service.
constexpr std::array kStartupShutdownInterfaces{
    host::InterfaceBinding{host::IID_ISTARTUPSHUTDOWN, host::ImplementationID{kFLDWStartupShutdownImpl}},
};
constexpr std::array kSessionAddIns{
    host::InterfaceBinding{IID_IFLDWMODULE, host::ImplementationID{kFLDWModuleImpl}},
};
constexpr std::array kWorkspaceAddIns{
    host::InterfaceBinding{IID_IFLDWAPPPREFS, host::ImplementationID{kFLDWAppPrefsImpl}},
};

constexpr std::array kBosses{
    host::BossDefinition{kFLDWStartupShutdownBoss, kStartupShutdownInterfaces},
};
// The module and preferences implementations get no bosses of their own. They are added onto the
// host's session and workspace bosses.
constexpr std::array kAddIns{
    host::AddInDefinition{host::kSessionBoss, kSessionAddIns},
    host::AddInDefinition{host::kWorkspaceBoss, kWorkspaceAddIns},
};
constexpr std::array kServices{
    host::ServiceRegistration{host::kStartupShutdownService, kFLDWStartupShutdownBoss},
};

}  // namespace

const host::ResourceTable& Resources() {
    // A function-local static, built on the first call; every later call returns the same table.
    static const host::ResourceTable table{"Foldwright", kIDPrefix, kBosses, kAddIns, kServices, StringTable(), kActions};
    return table;
}

}  // namespace foldwright
