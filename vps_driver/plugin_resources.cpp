// Vespren's resource table: its boss classes, what it adds to the host's
// session and workspace, its services and its strings.
#include "plugin_resources.h"

#include <array>

#include "host/host_ids.h"
#include "host/print_data.h"
#include "host/print_setup.h"
#include "host/ps_insertion.h"
#include "plugin_ids.h"

namespace vespren {
namespace {

// Carries only the host's startup-shutdown interface; the host finds this boss through the
// startup-shutdown service registered in kServices.
constexpr std::array kStartupShutdownInterfaces{
    host::InterfaceBinding{host::IID_ISTARTUPSHUTDOWN, host::ImplementationID{kTGPDStartupShutdownImpl}},
};
// The draw-handler boss that ThisPlugIn's identity names together with its draw events.
constexpr std::array kDrawHandlerInterfaces{
    host::InterfaceBinding{host::IID_IDRWEVTHANDLER, host::ImplementationID{kTGPDDrawHandlerImpl}},
};
// Print hooks: each boss carries its service provider and the hook object.
constexpr std::array kPrintDataHelperStrategyInterfaces{
    host::InterfaceBinding{host::IID_IK2SERVICEPROVIDER,
                           host::ImplementationID{kTGPDPrintDataHelperStrategyServiceImpl}},
    host::InterfaceBinding{host::IID_IPRINTDATAHELPERSTRATEGY, host::ImplementationID{kTGPDPrintDataHelperStrategyImpl}},
};
// Pairs the service provider with the setup provider, whose SetPrintToFile, SetOutputOptions and
// SetPageSelection overrides forward to the page pass's hooks.
constexpr std::array kPrintSetupInterfaces{
    host::InterfaceBinding{host::IID_IK2SERVICEPROVIDER, host::ImplementationID{kTGPDPrintSetupServiceImpl}},
    host::InterfaceBinding{host::IID_IPRINTSETUPPROVIDER, host::ImplementationID{kTGPDPrintSetupProviderImpl}},
};
// Pairs the service provider with the insertion provider, whose InsertPostScript forwards every
// insertion point to InsertPostScriptHook; the boss is registered under kPrintInsertPSProcService.
constexpr std::array kPrintInsertPSInterfaces{
    host::InterfaceBinding{host::IID_IK2SERVICEPROVIDER, host::ImplementationID{kTGPDPrintInsertPSServiceImpl}},
    host::InterfaceBinding{host::IID_IPRINTINSERTPSPROCPROVIDER,
                           host::ImplementationID{kTGPDPrintInsertPSProcProviderImpl}},
};
// Interfaces added to the host's session boss rather than to a boss of Vespren's own, so they are
// reached through the session.
constexpr std::array kSessionAddIns{
    host::InterfaceBinding{IID_ITGPDIDLETASK, host::ImplementationID{kTGPDIdleTaskImpl}},
    host::InterfaceBinding{IID_ITGPDMODULE, host::ImplementationID{kTGPDModuleImpl}},
};
// Application preferences go on the workspace boss.
constexpr std::array kWorkspaceAddIns{
    host::InterfaceBinding{IID_ITGPDAPPPREFS, host::ImplementationID{kTGPDAppPrefsImpl}},
};

// --- Document classes (document_classes.cpp) --------------------------------
// Tag data on page items, preferences on the document, the set-data command's
// boss, and one boss for the document-watch trio, found through the signals.
constexpr std::array kTGPDDocumentAddIns{
    host::InterfaceBinding{IID_ITGPDDOCPREFS, host::ImplementationID{kTGPDDocPrefsImpl}},
};
// Page items get the Persist implementation of the tag-data interface, while the set-data
// command's boss uses the plain one; both answer to IID_ITGPDFRAMETAGDATA.
constexpr std::array kTGPDPageItemAddIns{
    host::InterfaceBinding{IID_ITGPDFRAMETAGDATA, host::ImplementationID{kTGPDFrameTagDataPersistImpl}},
};
// The command boss carries its own tag data under the same interface ID that page items use, next
// to its ICommand.
constexpr std::array kTGPDFrameTagSetDataCmdInterfaces{
    host::InterfaceBinding{host::IID_ICOMMAND, host::ImplementationID{kTGPDFrameTagSetDataCmdImpl}},
    host::InterfaceBinding{IID_ITGPDFRAMETAGDATA, host::ImplementationID{kTGPDFrameTagDataImpl}},
};
// One boss holds the service provider, responder and observer; the host finds it through the
// before-new-document signal in kServices.
constexpr std::array kTGPDDocWatchInterfaces{
    host::InterfaceBinding{host::IID_IK2SERVICEPROVIDER, host::ImplementationID{kTGPDDocWatchServiceProviderImpl}},
    host::InterfaceBinding{host::IID_IRESPONDER, host::ImplementationID{kTGPDDocWatchResponderImpl}},
    host::InterfaceBinding{IID_ITGPDDOCWATCHOBSERVER, host::ImplementationID{kTGPDDocWatchObserverImpl}},
};
// --- end of document classes -------------------------------------------------

constexpr std::array kBosses{
    host::BossDefinition{kTGPDStartupShutdownBoss, kStartupShutdownInterfaces},
    host::BossDefinition{kTGPDDrawHandlerBoss, kDrawHandlerInterfaces},
    host::BossDefinition{kTGPDPrintDataHelperStrategyBoss, kPrintDataHelperStrategyInterfaces},
    host::BossDefinition{kTGPDPrintSetupBoss, kPrintSetupInterfaces},
    host::BossDefinition{kTGPDPrintInsertPSBoss, kPrintInsertPSInterfaces},
    host::BossDefinition{kTGPDFrameTagSetDataCmdBoss, kTGPDFrameTagSetDataCmdInterfaces},  // document classes
    host::BossDefinition{kTGPDDocWatchBoss, kTGPDDocWatchInterfaces},                         // document classes
};
// Each entry extends an existing host boss. The one page-item array serves frame, text-frame and
// group items, so all three get the same tag data.
constexpr std::array kAddIns{
    host::AddInDefinition{host::kSessionBoss, kSessionAddIns},
    host::AddInDefinition{host::kWorkspaceBoss, kWorkspaceAddIns},
    host::AddInDefinition{host::kDocBoss, kTGPDDocumentAddIns},               // document classes
    host::AddInDefinition{host::kFrameItemBoss, kTGPDPageItemAddIns},         // document classes
    host::AddInDefinition{host::kTextFrameItemBoss, kTGPDPageItemAddIns},     // document classes
    host::AddInDefinition{host::kGroupItemBoss, kTGPDPageItemAddIns},         // document classes
};
// Each entry maps a host service or signal ID to the boss the host instantiates for it; the five
// print, startup and document-watch bosses are all reached this way.
constexpr std::array kServices{
    host::ServiceRegistration{host::kStartupShutdownService, kTGPDStartupShutdownBoss},
    host::ServiceRegistration{host::kPrintDataHelperStrategyService, kTGPDPrintDataHelperStrategyBoss},
    host::ServiceRegistration{host::kPrintSetupService, kTGPDPrintSetupBoss},
    host::ServiceRegistration{host::kPrintInsertPSProcService, kTGPDPrintInsertPSBoss},
    host::ServiceRegistration{host::kBeforeNewDocSignal, kTGPDDocWatchBoss},  // document classes
};

}  // namespace

// Built on the first call and returned by reference; StringTable() is called only during that
// first build.
const host::ResourceTable& Resources() {
    static const host::ResourceTable table{"Vespren", kIDPrefix, kBosses, kAddIns, kServices, StringTable()};
    return table;
}

}  // namespace vespren
