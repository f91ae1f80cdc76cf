// The host's export commands, the optimiser-facing preference commands, and
// what exporting adds to the session, application, workspace, utility boss
// and documents.
#include <array>

#include "../documents/impl_ids.h"
#include "export_ids.h"
#include "export_registrations.h"
#include "host/doc_upkeep.h"
#include "host/export_commands.h"
#include "host/host_ids.h"
#include "host/output_prefs.h"

namespace host {
namespace {

using namespace exp;
using B = InterfaceBinding;

// Each binding pairs an interface ID with the implementation that serves it on the boss; the
// open-after flag is a plain int held by the shared int data class.
constexpr std::array kEPSExportCmd{
    B{IID_ICOMMAND, kEPSExportCmdImpl},
    B{IID_IEPSEXPORTCMDDATA, kEPSExportCmdDataImpl},
    B{IID_IEPSEXPORTOPENAFTER, doc::kIntDataImpl},
};
// The PDF command carries its own output prefs besides the workspace's (both PDFOutputPrefsImpl),
// and its UID data is the fallback document PDFExportCmd reads when its item list has no document
// database.
constexpr std::array kPDFExportCmd{
    B{IID_ICOMMAND, kPDFExportCmdImpl},
    B{IID_IPDFEXPORTPREFS, doc::kPDFExportPrefsImpl},
    B{IID_IPDFOUTPUTPREFS, kPDFOutputPrefsImpl},
    B{IID_IUIDDATA, doc::kUIDDataImpl},
    B{IID_IPDFEXPORTNODIALOG, doc::kIntDataImpl},
    B{IID_ISYSFILEDATA, kSysFileDataImpl},
    B{IID_IPDFEXPORTVIEWAFTER, doc::kIntDataImpl},
    B{IID_IPAGERANGEDATA, kPageRangeDataImpl},
};
// For both preference commands the value interface on the command is what SetWorkspaceValueCmd
// copies into the workspace's matching interface, listed in kWorkspaceAddIns below.
constexpr std::array kSetPSMemoryPrefsCmd{B{IID_ICOMMAND, kSetPSMemoryPrefsCmdImpl},
                                          B{IID_IPSMEMORYPREFS, doc::kIntDataImpl}};
constexpr std::array kSetDeleteConfirmPrefsCmd{B{IID_ICOMMAND, kSetDeleteConfirmPrefsCmdImpl},
                                               B{IID_IDELETECONFIRMCMDDATA, kInt16DataImpl}};

constexpr std::array kBosses{
    BossDefinition{kEPSExportCmdBoss, kEPSExportCmd},
    BossDefinition{kPDFExportCmdBoss, kPDFExportCmd},
    BossDefinition{kSetPSMemoryPrefsCmdBoss, kSetPSMemoryPrefsCmd},
    BossDefinition{kSetDeleteConfirmPrefsCmdBoss, kSetDeleteConfirmPrefsCmd},
};

constexpr std::array kSessionAddIns{B{IID_IPROGRESSBRACKET, kProgressBracketImpl}};
constexpr std::array kApplicationAddIns{B{IID_IEXPORTALERTMODE, kExportAlertModeImpl}};
constexpr std::array kWorkspaceAddIns{
    B{IID_IPDFOUTPUTPREFS, kPDFOutputPrefsImpl},
    B{IID_IPSMEMORYPREFS, kPSMemoryPrefsImpl},
    B{IID_IDELETECONFIRMPREFS, kDeleteConfirmPrefsImpl},
};
constexpr std::array kUtilsAddIns{B{IID_IFRAMECONTENTUTILS, kFrameContentUtilsImpl},
                                  B{IID_IKEEPLISTUTILS, kKeepListUtilsImpl}};
constexpr std::array kDocAddIns{B{IID_IDOCRECOMPOSE, kDocRecomposeImpl},
                                B{IID_IDOCLINKCLEANUP, kDocLinkCleanupImpl}};

// Add-ins extend bosses that already exist: the application's alert mode is what TraceAlertMode
// reads, and the workspace values are what WorkspaceInterface fetches for the export and
// preference commands.
constexpr std::array kAddIns{
    AddInDefinition{kSessionBoss, kSessionAddIns},       AddInDefinition{kApplicationBoss, kApplicationAddIns},
    AddInDefinition{kWorkspaceBoss, kWorkspaceAddIns},   AddInDefinition{kUtilsBoss, kUtilsAddIns},
    AddInDefinition{kDocBoss, kDocAddIns},
};

}  // namespace

// The three calls together register every ID from export_ids.h that the tables above name.
void RegisterExportClasses(IImplementationRegistry& registry) {
    RegisterExportDataImplementations(registry);
    RegisterExportCommandImplementations(registry);
    RegisterDocUpkeepImplementations(registry);
}

const ResourceTable& ExportResources() {
    // Built once on the first call as a function-local static and returned by reference, so
    // callers may keep the reference for the rest of the program.
    static const ResourceTable table{"host export", 0, kBosses, kAddIns, {}, {}};
    return table;
}

}  // namespace host
