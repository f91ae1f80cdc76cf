// Values of a settings file that the driver can work with. The file is the
// user's (or anyone's): a field outside what the options dialog and the
// options messages can set would drive the job's arithmetic (the optimiser
// mode minus one, the paper size plus the bleed) or its path handling past
// its bounds, so such a record is refused as a whole, like a foreign file.
#pragma once

#include "settings/driver_settings.h"

namespace vespren {

bool SettingsValuesUsable(const DriverSettings& settings);

}  // namespace vespren
