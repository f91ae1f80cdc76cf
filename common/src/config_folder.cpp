/*
 * Chooses where configuration lives. When the application's plug-ins folder holds the maker folder
 * with a config folder inside, DetectConfigFolder sets a process-wide flag that makes that maker
 * folder the base; otherwise the base is the maker folder under the user's roaming data. The flag
 * starts at 0, so DetectConfigFolder or SetConfigFolderFlag must run before the getters for the
 * plug-ins location to be used.
 */
#include "common/config_folder.h"

#include "host/file_utils.h"
#include "host/pm_string.h"

namespace {

int16_t g_configFolderFlag = 0;

void AppendName(host::IDFile* folder, const char* name) { host::FileUtils::AppendPath(folder, host::PMString(name)); }

void GetPlugInsMakerFolder(host::IDFile* folder) {
    host::FileUtils::GetAppFolder(folder);
    AppendName(folder, kPlugInsFolderName);
    AppendName(folder, kMakerFolderName);
}

}  // namespace

int16_t ConfigFolderFlag() { return g_configFolderFlag; }

void SetConfigFolderFlag(int16_t flag) { g_configFolderFlag = flag; }

void DetectConfigFolder() {
    host::IDFile config;
    GetPlugInsMakerFolder(&config);
    AppendName(&config, kConfigFolderName);
    g_configFolderFlag = host::FileUtils::IsDirectory(config) ? 1 : 0;
}

void GetBaseFolder(host::IDFile* folder) {
    if (folder == nullptr) return;
    if (g_configFolderFlag != 0) {
        GetPlugInsMakerFolder(folder);
        return;
    }
    host::FileUtils::GetAppRoamingDataFolder(folder, host::PMString(""));
    AppendName(folder, kMakerFolderName);
}

void GetConfigFolder(host::IDFile* folder) {
    if (folder == nullptr) return;
    GetBaseFolder(folder);
    AppendName(folder, kConfigFolderName);
}

bool CreateConfigFolderIfNeeded() {
    host::IDFile folder;
    GetBaseFolder(&folder);
    // The base folder is made first so that the config folder inside it can be created; only the
    // second result is returned.
    host::FileUtils::CreateFolderIfNeeded(folder);
    AppendName(&folder, kConfigFolderName);
    return host::FileUtils::CreateFolderIfNeeded(folder);
}
