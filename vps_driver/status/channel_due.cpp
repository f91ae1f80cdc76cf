/*
 * Holds one process-wide record of each channel's last use, made on first call, and the due test
 * the channels share.
 */
#include "status/status_channels.h"

namespace vespren {

StatusChannelUse& ChannelUse() {
    static StatusChannelUse use;
    return use;
}

bool ChannelDue(int32_t* lastUse, int32_t percentComplete, int32_t interval) {
    if (percentComplete < *lastUse) *lastUse = 0;
    return static_cast<int64_t>(percentComplete) - *lastUse >= interval;
}

}  // namespace vespren
