// Plenwise's numbers in the host's object model.
#pragma once

#include "host/ids.h"

namespace plenwise {

inline constexpr uint32_t kIDPrefix = 0x11B800;

// Implementations
inline constexpr uint32_t kPLNWStartupShutdownImpl = 0x11B802;
inline constexpr uint32_t kPLNWIdleTaskImpl = 0x11B803;
inline constexpr uint32_t kPLNWAppPrefsImpl = 0x11B804;
inline constexpr uint32_t kPLNWModuleImpl = 0x11B80B;
inline constexpr uint32_t kPLNWDrawHandlerImpl = 0x11B81B;

// Interfaces on the session and the workspace
inline constexpr host::PMIID IID_IPLNWIDLETASK{0x11B801};
inline constexpr host::PMIID IID_IPLNWMODULE{0x11B806};
inline constexpr host::PMIID IID_IPLNWAPPPREFS{0x11B804};

// Classes
inline constexpr host::ClassID kPLNWStartupShutdownBoss{0x11B820};
inline constexpr host::ClassID kPLNWDrawHandlerBoss{0x11B80B};

}  // namespace plenwise
