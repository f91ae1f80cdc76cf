// Registration of the host's action manager and its menu interface.
#pragma once

#include "host/action_manager.h"
#include "host/plugin.h"

namespace host {

inline constexpr ImplementationID kActionManagerImpl{0x7308};
inline constexpr ImplementationID kMenuManagerImpl{0x7309};

RegistrationEntry ActionManagerRegistration();
RegistrationEntry MenuManagerRegistration();

}  // namespace host
