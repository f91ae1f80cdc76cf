/*
 * Hands the shared preferences-file code the traits of a record held as raw bytes: a static buffer
 * of kDriverSettingsSize with no defaults filler, and a reset warning built from
 * kPrefsResetMessage and the record name.
 */
#include "vespren_prefs.h"

#include "common/message_table.h"
#include "common/pstring.h"
#include "common/text_conversion.h"
#include "common/text_template.h"

namespace vespren {
namespace {

// Aligned to 8 bytes. DriverSettingsBytes gives out this same buffer, so the traits and its
// callers share one record.
alignas(8) uint8_t g_settings[kDriverSettingsSize];

const PrefsTraits kPrefsTraits{
    .fileName = kVesprenPrefsFileName,
    .recordName = kVesprenRecordName,
    .version = kVesprenPrefsVersion,
    .recordSize = kDriverSettingsSize,
    .createFolders = false,
    .resetWarningKey = nullptr,
    .resetWarningText = PrefsResetWarningText,
    .record = g_settings,
    // Zeros behind the header until the driver settings supply their
    // defaults (job options and presets) here.
    .fillDefaults = nullptr,
};

}  // namespace

uint8_t* DriverSettingsBytes() { return g_settings; }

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
