// Export of one run to one EPS file: the page that holds the run goes through
// the host's EPS export while Plenwise's print-setup hooks pick the file and
// the page and its draw handler keeps every item outside the run from being
// drawn. The hooks act only while this export runs.
#pragma once

#include <cstdint>

#include "host/id_file.h"
#include "host/pm_unknown.h"
#include "host/print_setup.h"
#include "host/uid.h"
#include "run/run_state.h"

namespace host {
class IDocument;
}

namespace plenwise {

// ORs 1 into *failed unless the export command ran and succeeded (a missing
// page list, command or interface counts as failed too).
void ExportRun(host::IDocument* document, const PageIndexList* pages, const host::UIDList* runItems,
               const host::IDFile* outputFile, int16_t outputOptionsValue, int16_t pageKind, int32_t masterSpreadIndex,
               int16_t* failed);

using RunExporter = void (*)(host::IDocument*, const PageIndexList*, const host::UIDList*, const host::IDFile*,
                             int16_t, int16_t, int32_t, int16_t*);
// The exporter the page runs call; ExportRun unless a test put another in.
RunExporter CurrentRunExporter();
void SetRunExporter(RunExporter exporter);

// Sets the hook state for one export and clears it again on every way out,
// exceptions included.
class RunHookActivation {
public:
    RunHookActivation(const PageIndexList* pages, const host::UIDList* runItems, const host::IDFile* outputFile,
                      int16_t outputOptionsValue, int16_t pageKind, int32_t masterSpreadIndex);
    ~RunHookActivation();
    RunHookActivation(const RunHookActivation&) = delete;
    RunHookActivation& operator=(const RunHookActivation&) = delete;
};

// The draw handler's answer: 1 (not drawn) only while a run is exported, for
// event 10518 with flag 0x200, an item of the run's database that is not in
// the run; else 0.
int16_t DecideDrawEvent(int32_t eventType, const host::UIDRef& item, uint32_t flags);

inline constexpr int32_t kDrawItemEvent = 10518;
inline constexpr uint32_t kDrawItemFlag = 0x200;

// The hook bodies while a run is exported: the output goes to the run file,
// and the output holds the run's one page.
void SetRunOutputOptions(host::IPrintData* printData);
void SetRunPageSelection(host::IPrintPageSelection* pages);

}  // namespace plenwise
