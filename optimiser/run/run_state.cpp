/*
 * Keeps the plug-in state in one function-local static built on first use, and derives the idle
 * interval from its back-off field.
 */
#include "run/run_state.h"

namespace plenwise {
namespace {
constexpr uint32_t kBackoffIntervalMs = 50;
constexpr uint32_t kIdleIntervalMs = 500;
}  // namespace

OptimiserRunState& RunState() {
    static OptimiserRunState state;
    return state;
}

void ResetRunState() {
    OptimiserRunState& state = RunState();
    // All other fields keep their current values.
    state.idleBackoff = 0;
    state.configFolderFlag = 0;
    PStrFromCStr(JobExportOptions().flattenerStyle, kDefaultFlattenerStyle);
}

uint32_t OptimiserIdleInterval() { return RunState().idleBackoff != 0 ? kBackoffIntervalMs : kIdleIntervalMs; }

}  // namespace plenwise
