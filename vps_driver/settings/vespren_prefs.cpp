/*
 * Hands the shared preferences-file code this driver's traits: file and record names, version, the
 * size of DriverSettings and the live Settings() record. It names DefaultPrefs as the defaults and
 * SettingsValuesUsable as the check on the values.
 */
#include "settings/vespren_prefs.h"

#include "common/message_table.h"
#include "common/pstring.h"
#include "common/text_conversion.h"
#include "common/text_template.h"
#include "settings/driver_settings.h"
#include "settings/settings_check.h"

namespace vespren {
namespace {

void FillDriverDefaults() { DefaultPrefs(); }

const PrefsTraits kPrefsTraits{
    .fileName = kVesprenPrefsFileName,
    .recordName = kVesprenRecordName,
    .version = kVesprenPrefsVersion,
    .recordSize = sizeof(DriverSettings),
    .createFolders = false,
    .resetWarningKey = nullptr,
    .resetWarningText = PrefsResetWarningText,
    .record = &Settings(),
    .fillDefaults = FillDriverDefaults,
    .valuesUsable = [] { return SettingsValuesUsable(Settings()); },
};

}  // namespace

// The message is fetched as a PString, its ^1 is replaced by the record name, and the result is
// converted to the host string.
host::PMString PrefsResetWarningText() {
    uint8_t text[kPStringFieldSize];
    GetMessageText(text, kPrefsResetMessage);
    uint8_t name[kPStringFieldSize];
    PStrFromCStr(name, kVesprenRecordName);
    SubstituteMessageParams(text, name);
    host::PMString warning;
    PStringToPMString(warning, text);
    return warning;
}

void LoadVesprenPrefs() { LoadPrefsAtStartup(); }

}  // namespace vespren

const PrefsTraits& ThisPlugInPrefs() { return vespren::kPrefsTraits; }
