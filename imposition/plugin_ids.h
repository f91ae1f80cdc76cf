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

// File-menu actions, in the order their properties are set.
inline constexpr uint32_t kActions[] = {0x1E6405, 0x1E6406, 0x1E6407, 0x1E640E, 0x1E640C, 0x1E640D, 0x1E6412};
// Separators: the one in the File menu and the submenu's three.
inline constexpr uint32_t kFileMenuSeparatorAction = 0x1E640F;
inline constexpr uint32_t kSubmenuSeparatorActions[] = {0x1E6410, 0x1E640B, 0x1E6411};

// Classes
inline constexpr host::ClassID kFLDWStartupShutdownBoss{0x1E6420};

}  // namespace foldwright
