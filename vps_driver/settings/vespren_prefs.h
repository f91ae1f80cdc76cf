// Vespren's settings record as a preferences file: its place in the
// configuration folder, its header, and the warning on a foreign file. The
// record's own layout and defaults are the driver settings (driver_settings.h).
#pragma once

#include <cstdint>

#include "common/prefs_file.h"

namespace vespren {

inline constexpr const char* kVesprenPrefsFileName = "KVN TG VPS Driver.prf";
inline constexpr const char* kVesprenRecordName = "Vespren";
inline constexpr int32_t kVesprenPrefsVersion = 180;
// The message shown when the file held another record; ^1 is the record name.
inline constexpr int32_t kPrefsResetMessage = 42;

// The text of the warning on a foreign file: message 42 with the record name.
host::PMString PrefsResetWarningText();

// The start-up step: Config flag reset, configuration folder, read and
// rewrite of the file. Vespren creates no folders: without an existing
// configuration folder the file is never written.
void LoadVesprenPrefs();

}  // namespace vespren
