#include "plenwise_prefs.h"

namespace plenwise {
namespace {

PlenwisePrefs g_prefs{};

// Every field behind the header defaults to zero, which the common defaults
// already give.
const PrefsTraits kPrefsTraits{
    .fileName = kPlenwisePrefsFileName,
    .recordName = kPlenwiseRecordName,
    .version = kPlenwisePrefsVersion,
    .recordSize = sizeof(PlenwisePrefs),
    .createFolders = true,
    .resetWarningKey = kPlenwisePrefsResetKey,
    .resetWarningText = nullptr,
    .record = &g_prefs,
    .fillDefaults = nullptr,
};

}  // namespace

PlenwisePrefs& PlenwisePrefsRecord() { return g_prefs; }

void LoadPlenwisePrefs() { LoadPrefsAtStartup(); }

}  // namespace plenwise

const PrefsTraits& ThisPlugInPrefs() { return plenwise::kPrefsTraits; }
