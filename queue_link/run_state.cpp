/*
 * Holds the single process-wide run state and resets it together with the Config flag.
 */
#include "run_state.h"

#include "common/config_folder.h"

JolexRunState& RunState() {
    static JolexRunState state;
    return state;
}

void ResetJolexRunState() {
    RunState() = JolexRunState{};
    SetConfigFolderFlag(0);
}
