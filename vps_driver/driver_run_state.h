// The driver's plug-in-wide run flags and the reset of its run state at
// start-up.
#pragma once

#include <cstdint>

namespace vespren {

struct DriverRunFlags {
    // Set while an idle run is in progress: a nested run (307's immediate pass
    // from inside an outbound message) does nothing.
    int16_t idleRunning = 0;
    // Set by the first idle run; the driver registers once per lifetime,
    // whatever the outcome.
    int16_t registrationAttempted = 0;
};

DriverRunFlags& RunFlags();

// The job states, the range cursor and the next job's names start empty; the
// fixed switches of 573 and the printer spool are set.
void ResetRunState();

}  // namespace vespren
