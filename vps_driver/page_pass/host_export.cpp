#include "common/hooks_active.h"
#include "page_pass/element_export.h"

namespace vespren {

void RunHostExport(const host::UIDRef& /*document*/, const PageIndexList* pages, const host::UIDList* elementItems,
                   bool /*asPdf*/, const host::IDFile& file, int16_t* /*result*/) {
    ExportHookState& state = HookState();
    if (pages == nullptr) return;
    state.hooksActive = 1;
    SetHooksActive(true);
    state.pageIndexes = pages;
    state.elementItems = elementItems;
    state.outputFile = &file;
    state.hooksActive = 0;
    SetHooksActive(false);
}

}  // namespace vespren
