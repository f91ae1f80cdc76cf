// Vespren's numbers in the host's object model.
#pragma once

#include "host/ids.h"

namespace vespren {

inline constexpr uint32_t kIDPrefix = 0x10FD00;

// Implementations
inline constexpr uint32_t kTGPDStartupShutdownImpl = 0x10FD02;
inline constexpr uint32_t kTGPDIdleTaskImpl = 0x10FD03;
inline constexpr uint32_t kTGPDAppPrefsImpl = 0x10FD04;
inline constexpr uint32_t kTGPDModuleImpl = 0x10FD0B;
inline constexpr uint32_t kTGPDDrawHandlerImpl = 0x10FD1B;

// Interfaces on the session and the workspace
inline constexpr host::PMIID IID_ITGPDIDLETASK{0x10FD01};
inline constexpr host::PMIID IID_ITGPDMODULE{0x10FD00};
inline constexpr host::PMIID IID_ITGPDAPPPREFS{0x10FD04};

// Classes
inline constexpr host::ClassID kTGPDStartupShutdownBoss{0x10FD20};
inline constexpr host::ClassID kTGPDDrawHandlerBoss{0x10FD11};

}  // namespace vespren
