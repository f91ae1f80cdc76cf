/*
 * Owns the single FoldwrightPrefs record and describes it to the shared preferences code through
 * kPrefsTraits, which points at the record and at the defaults filler. ThisPlugInPrefs hands that
 * description out.
 */
#include "foldwright_prefs.h"

#include "common/pstring.h"

namespace foldwright {
namespace {

FoldwrightPrefs g_prefs{};

// Sets only these four fields.
void FillFoldwrightDefaults() {
    PStrFromCStr(g_prefs.textSetting, "Test Data");
    g_prefs.shortSetting = 1;
    g_prefs.byteSetting = 1;
    g_prefs.impositionFlag = 1;
}

const PrefsTraits kPrefsTraits{
    .fileName = kFoldwrightPrefsFileName,
    .recordName = kFoldwrightRecordName,
    .version = kFoldwrightPrefsVersion,
    .recordSize = sizeof(FoldwrightPrefs),
    .createFolders = true,
    .resetWarningKey = kFoldwrightPrefsResetKey,
    .resetWarningText = nullptr,
    .record = &g_prefs,
    .fillDefaults = FillFoldwrightDefaults,
};

}  // namespace

FoldwrightPrefs& FoldwrightPrefsRecord() { return g_prefs; }

void LoadFoldwrightPrefs() { LoadPrefsAtStartup(); }

}  // namespace foldwright

const PrefsTraits& ThisPlugInPrefs() { return foldwright::kPrefsTraits; }
