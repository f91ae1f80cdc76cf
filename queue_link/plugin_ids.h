// Jolex's numbers in the host's object model.
#pragma once

#include "host/ids.h"

namespace jolex {

inline constexpr uint32_t kIDPrefix = 0x1A7300;

// Implementations
inline constexpr uint32_t kJolexStartupShutdownImpl = 0x1A7302;
inline constexpr uint32_t kJolexIdleTaskImpl = 0x1A7303;
inline constexpr uint32_t kJolexAppPrefsImpl = 0x1A7304;
inline constexpr uint32_t kJolexDocWatchServiceProviderImpl = 0x1A7305;
inline constexpr uint32_t kJolexDocWatchResponderImpl = 0x1A7306;
inline constexpr uint32_t kJolexDocWatchObserverImpl = 0x1A7307;
inline constexpr uint32_t kJolexModuleImpl = 0x1A7309;

// Interfaces on the session and the workspace
inline constexpr host::PMIID IID_IJOLEXIDLETASK{0x1A7302};
inline constexpr host::PMIID IID_IJOLEXMODULE{0x1A7300};
inline constexpr host::PMIID IID_IJOLEXAPPPREFS{0x1A7304};
// The document-watch boss carries its observer under this interface.
inline constexpr host::PMIID IID_IJOLEXDOCWATCHOBSERVER{0x1A7305};

// Classes
inline constexpr host::ClassID kJolexStartupShutdownBoss{0x1A7320};
inline constexpr host::ClassID kJolexDocWatchBoss{0x1A7321};

}  // namespace jolex
