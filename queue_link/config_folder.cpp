/*
 * Finds and creates Jolex's folders. DetectConfigFolder records in RunState whether
 * Plug-Ins/Corvane/Config exists. GetBaseFolder and EnsureConfigFolder read that flag, so
 * DetectConfigFolder must run before them; SetUpConfigFolder does both in that order.
 * GetPluginsMakerFolder ignores the flag, and EnsureBaseSubfolder creates the chosen base and then
 * its named subfolder.
 */
#include "config_folder.h"

#include "host/file_utils.h"
#include "run_state.h"

namespace {

// The folder is taken by value, so the caller's IDFile is left unchanged.
host::IDFile AppendedFolder(host::IDFile folder, const char* name) {
    host::FileUtils::AppendPath(&folder, host::PMString(name));
    return folder;
}

host::IDFile RoamingMakerFolder() {
    host::IDFile roaming;
    host::FileUtils::GetAppRoamingDataFolder(&roaming, host::PMString(""));
    return AppendedFolder(roaming, kMakerFolderName);
}

}  // namespace

host::IDFile GetPluginsMakerFolder() {
    host::IDFile app;
    host::FileUtils::GetAppFolder(&app);
    return AppendedFolder(AppendedFolder(app, "Plug-Ins"), kMakerFolderName);
}

void DetectConfigFolder() {
    // Only the Config folder counts: a Plug-Ins/Corvane folder without it still selects the
    // roaming folder.
    RunState().configFolder = host::FileUtils::DoesFileExist(AppendedFolder(GetPluginsMakerFolder(), kConfigFolderName));
}

host::IDFile GetBaseFolder() { return RunState().configFolder ? GetPluginsMakerFolder() : RoamingMakerFolder(); }

host::IDFile EnsureConfigFolder() {
    host::IDFile folder;
    if (RunState().configFolder) {
        host::FileUtils::GetAppFolder(&folder);
        // Each level is created before the next is appended, so a missing Plug-Ins or Corvane is
        // made on the way down.
        for (const char* level : {"Plug-Ins", kMakerFolderName, kConfigFolderName}) {
            host::FileUtils::AppendPath(&folder, host::PMString(level));
            host::FileUtils::CreateFolderIfNeeded(folder);
        }
        return folder;
    }
    host::FileUtils::GetAppRoamingDataFolder(&folder, host::PMString(""));
    for (const char* level : {kMakerFolderName, kConfigFolderName}) {
        host::FileUtils::AppendPath(&folder, host::PMString(level));
        host::FileUtils::CreateFolderIfNeeded(folder);
    }
    return folder;
}

void SetUpConfigFolder() {
    DetectConfigFolder();
    EnsureConfigFolder();
}

host::IDFile EnsureBaseSubfolder(const char* name) {
    const host::IDFile base = GetBaseFolder();
    // The base is created first so that the subfolder has a parent.
    host::FileUtils::CreateFolderIfNeeded(base);
    host::IDFile folder = AppendedFolder(base, name);
    host::FileUtils::CreateFolderIfNeeded(folder);
    return folder;
}
