// Jolex's resource table: its boss classes, what it adds to the host's
// session and workspace, its services and its strings.
#include "plugin_resources.h"

#include <array>

#include "host/host_ids.h"
#include "plugin_ids.h"

namespace jolex {
namespace {

// The start-up boss carries the host's start-up and shutdown interface, served by Jolex's own
// implementation.
constexpr std::array kStartupShutdownInterfaces{
    host::InterfaceBinding{host::IID_ISTARTUPSHUTDOWN, host::ImplementationID{kJolexStartupShutdownImpl}},
};
// The session boss gains two interfaces: the idle task and the module.
constexpr std::array kSessionAddIns{
    host::InterfaceBinding{IID_IJOLEXIDLETASK, host::ImplementationID{kJolexIdleTaskImpl}},
    host::InterfaceBinding{IID_IJOLEXMODULE, host::ImplementationID{kJolexModuleImpl}},
};
// The workspace boss gains the application preferences alone.
constexpr std::array kWorkspaceAddIns{
    host::InterfaceBinding{IID_IJOLEXAPPPREFS, host::ImplementationID{kJolexAppPrefsImpl}},
};

// The document-watch trio on one boss, found through the document signals.
constexpr std::array kDocWatchInterfaces{
    host::InterfaceBinding{host::IID_IK2SERVICEPROVIDER, host::ImplementationID{kJolexDocWatchServiceProviderImpl}},
    host::InterfaceBinding{host::IID_IRESPONDER, host::ImplementationID{kJolexDocWatchResponderImpl}},
    host::InterfaceBinding{IID_IJOLEXDOCWATCHOBSERVER, host::ImplementationID{kJolexDocWatchObserverImpl}},
};

// Jolex's own two bosses, each defined by one of the binding lists above.
constexpr std::array kBosses{
    host::BossDefinition{kJolexStartupShutdownBoss, kStartupShutdownInterfaces},
    host::BossDefinition{kJolexDocWatchBoss, kDocWatchInterfaces},
};
constexpr std::array kAddIns{
    host::AddInDefinition{host::kSessionBoss, kSessionAddIns},
    host::AddInDefinition{host::kWorkspaceBoss, kWorkspaceAddIns},
};
// The start-up boss is registered for the start-up and shutdown service, and the watch boss under
// the before-new-document signal.
constexpr std::array kServices{
    host::ServiceRegistration{host::kStartupShutdownService, kJolexStartupShutdownBoss},
    host::ServiceRegistration{host::kBeforeNewDocSignal, kJolexDocWatchBoss},
};

}  // namespace

const host::ResourceTable& Resources() {
    // Built once, on the first call, as a function-local static; StringTable comes from
    // strings.cpp.
    static const host::ResourceTable table{"Jolex", kIDPrefix, kBosses, kAddIns, kServices, StringTable()};
    return table;
}

}  // namespace jolex
