// Foldwright's numbers in the host's object model.
#pragma once

#include "host/ids.h"

namespace foldwright {

inline constexpr uint32_t kIDPrefix = 0x1E6400;

// Implementations
inline constexpr uint32_t kFLDWStartupShutdownImpl = 0x1E6403;
inline constexpr uint32_t kFLDWAppPrefsImpl = 0x1E6402;
inline constexpr uint32_t kFLDWModuleImpl = 0x1E6401;

// Interfaces on the session and the workspace
inline constexpr host::PMIID IID_IFLDWMODULE{0x1E6400};
inline constexpr host::PMIID IID_IFLDWAPPPREFS{0x1E6404};

// Classes
inline constexpr host::ClassID kFLDWStartupShutdownBoss{0x1E6420};

}  // namespace foldwright
