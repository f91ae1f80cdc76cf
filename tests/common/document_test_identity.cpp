// The common tests' plug-in collects group leaves as Vespren does.
#include <array>

#include "common/page_item_helpers.h"
#include "host/host_ids.h"

std::span<const host::ClassID> GroupLeafClasses() {
    static constexpr std::array kLeaves{host::kFrameItemBoss, host::kTextFrameItemBoss};
    return kLeaves;
}
