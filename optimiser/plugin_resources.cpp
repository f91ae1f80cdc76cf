// Plenwise's resource table: its boss classes, what it adds to the host's
// session and workspace, its services and its strings.
#include "plugin_resources.h"

#include <array>

#include "host/host_ids.h"
#include "host/print_data.h"
#include "host/print_setup.h"
#include "plugin_ids.h"
#include "print_hook_ids.h"

namespace plenwise {
namespace {

// The host finds this boss only through its kStartupShutdownService entry in kServices.
constexpr std::array kStartupShutdownInterfaces{
    host::InterfaceBinding{host::IID_ISTARTUPSHUTDOWN, host::ImplementationID{kPLNWStartupShutdownImpl}},
};
constexpr std::array kDrawHandlerInterfaces{
    host::InterfaceBinding{host::IID_IDRWEVTHANDLER, host::ImplementationID{kPLNWDrawHandlerImpl}},
};
// Print hooks (print_hook_classes.cpp): each boss carries its service
// provider and the hook object.
constexpr std::array kPrintDataHelperStrategyInterfaces{
    host::InterfaceBinding{host::IID_IK2SERVICEPROVIDER,
                           host::ImplementationID{kPLNWPrintDataHelperStrategyServiceImpl}},
    host::InterfaceBinding{host::IID_IPRINTDATAHELPERSTRATEGY, host::ImplementationID{kPLNWPrintDataHelperStrategyImpl}},
};
// Like the strategy boss above, this boss pairs a service provider with the hook object, and
// kServices registers it under kPrintSetupService.
constexpr std::array kPrintSetupInterfaces{
    host::InterfaceBinding{host::IID_IK2SERVICEPROVIDER, host::ImplementationID{kPLNWPrintSetupServiceImpl}},
    host::InterfaceBinding{host::IID_IPRINTSETUPPROVIDER, host::ImplementationID{kPLNWPrintSetupProviderImpl}},
};
// These interfaces are added to the host's session boss rather than to a boss of Plenwise's own.
constexpr std::array kSessionAddIns{
    host::InterfaceBinding{IID_IPLNWIDLETASK, host::ImplementationID{kPLNWIdleTaskImpl}},
    host::InterfaceBinding{IID_IPLNWMODULE, host::ImplementationID{kPLNWModuleImpl}},
};
constexpr std::array kWorkspaceAddIns{
    host::InterfaceBinding{IID_IPLNWAPPPREFS, host::ImplementationID{kPLNWAppPrefsImpl}},
};

// --- Document classes (document_classes.cpp) --------------------------------
// Tag data on page items, preferences on the document, the set-data command's
// boss, and one boss for the document-watch trio, found through the signals.
constexpr std::array kPLNWDocumentAddIns{
    host::InterfaceBinding{IID_IPLNWDOCPREFS, host::ImplementationID{kPLNWDocPrefsImpl}},
};
// This one list is added to three page-item bosses in kAddIns (frame, text frame and group), so
// each of them gets the persistent tag-data implementation.
constexpr std::array kPLNWPageItemAddIns{
    host::InterfaceBinding{IID_IPLNWFRAMETAGDATA, host::ImplementationID{kPLNWFrameTagDataPersistImpl}},
};
// The command also carries IFrameTagData, but with kPLNWFrameTagDataImpl rather than the
// persistent implementation. StoreItemRecord sets the owner part and the blob through this
// interface before it processes the command.
constexpr std::array kPLNWFrameTagSetDataCmdInterfaces{
    host::InterfaceBinding{host::IID_ICOMMAND, host::ImplementationID{kPLNWFrameTagSetDataCmdImpl}},
    host::InterfaceBinding{IID_IPLNWFRAMETAGDATA, host::ImplementationID{kPLNWFrameTagDataImpl}},
};
// All three interfaces sit on one boss, which is reached through its kBeforeNewDocSignal entry in
// kServices.
constexpr std::array kPLNWDocWatchInterfaces{
    host::InterfaceBinding{host::IID_IK2SERVICEPROVIDER, host::ImplementationID{kPLNWDocWatchServiceProviderImpl}},
    host::InterfaceBinding{host::IID_IRESPONDER, host::ImplementationID{kPLNWDocWatchResponderImpl}},
    host::InterfaceBinding{IID_IPLNWDOCWATCHOBSERVER, host::ImplementationID{kPLNWDocWatchObserverImpl}},
};
// --- end of document classes -------------------------------------------------

constexpr std::array kBosses{
    host::BossDefinition{kPLNWStartupShutdownBoss, kStartupShutdownInterfaces},
    host::BossDefinition{kPLNWDrawHandlerBoss, kDrawHandlerInterfaces},
    host::BossDefinition{kPLNWPrintDataHelperStrategyBoss, kPrintDataHelperStrategyInterfaces},
    host::BossDefinition{kPLNWPrintSetupBoss, kPrintSetupInterfaces},
    host::BossDefinition{kPLNWFrameTagSetDataCmdBoss, kPLNWFrameTagSetDataCmdInterfaces},  // document classes
    host::BossDefinition{kPLNWDocWatchBoss, kPLNWDocWatchInterfaces},                         // document classes
};
// Each entry attaches interfaces to an existing host boss, so the page-item tags and the document
// preferences need no boss in kBosses.
constexpr std::array kAddIns{
    host::AddInDefinition{host::kSessionBoss, kSessionAddIns},
    host::AddInDefinition{host::kWorkspaceBoss, kWorkspaceAddIns},
    host::AddInDefinition{host::kDocBoss, kPLNWDocumentAddIns},               // document classes
    host::AddInDefinition{host::kFrameItemBoss, kPLNWPageItemAddIns},         // document classes
    host::AddInDefinition{host::kTextFrameItemBoss, kPLNWPageItemAddIns},     // document classes
    host::AddInDefinition{host::kGroupItemBoss, kPLNWPageItemAddIns},         // document classes
};
// A boss with no entry here can still be created by class ID, as StoreItemRecord does with the
// set-data command's boss.
constexpr std::array kServices{
    host::ServiceRegistration{host::kStartupShutdownService, kPLNWStartupShutdownBoss},
    host::ServiceRegistration{host::kPrintDataHelperStrategyService, kPLNWPrintDataHelperStrategyBoss},
    host::ServiceRegistration{host::kPrintSetupService, kPLNWPrintSetupBoss},
    host::ServiceRegistration{host::kBeforeNewDocSignal, kPLNWDocWatchBoss},  // document classes
};

}  // namespace

const host::ResourceTable& Resources() {
    // The function-local static is built on the first call, which is the only time StringTable()
    // is called; every later call returns the same table.
    static const host::ResourceTable table{"Plenwise", kIDPrefix, kBosses, kAddIns, kServices, StringTable()};
    return table;
}

}  // namespace plenwise
