// The workspace implementation of the scripting preferences; the built-in
// registration wires it onto the workspace boss.
#pragma once

#include "host/plugin.h"

namespace host {

inline constexpr ImplementationID kScriptingPrefsImpl{0x7307};

RegistrationEntry ScriptingPrefsRegistration();

}  // namespace host
