// Plenwise's numbers for its print-hook classes: the bosses the host creates
// through services 2566 and 2561, and their implementations.
#pragma once

#include "host/ids.h"

namespace plenwise {

inline constexpr uint32_t kPLNWPrintDataHelperStrategyServiceImpl = 0x11B816;
inline constexpr uint32_t kPLNWPrintDataHelperStrategyImpl = 0x11B817;
inline constexpr uint32_t kPLNWPrintSetupServiceImpl = 0x11B818;
inline constexpr uint32_t kPLNWPrintSetupProviderImpl = 0x11B819;

inline constexpr host::ClassID kPLNWPrintDataHelperStrategyBoss{0x11B830};
inline constexpr host::ClassID kPLNWPrintSetupBoss{0x11B831};

}  // namespace plenwise
