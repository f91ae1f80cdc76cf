// Setting values as text: the JSON that `show` prints and the NAME=VALUE
// assignments that `set` takes. Fixed-point fields read and write points.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "settings/settings_fields.h"

namespace vespren_settings {

// The named fields of the driver's record as one JSON object, in the order
// given. Every name must be a known field.
std::string SettingsJson(const std::vector<const vespren::SettingsField*>& fields);

// Stores `value` into the field of the driver's record. An empty result
// means done; otherwise the message saying why not, and the record is as it was.
std::string AssignSetting(const vespren::SettingsField& field, std::string_view value);

}  // namespace vespren_settings
