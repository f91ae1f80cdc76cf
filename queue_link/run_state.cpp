#include "run_state.h"

JolexRunState& RunState() {
    static JolexRunState state;
    return state;
}

void ResetJolexRunState() { RunState() = JolexRunState{}; }
