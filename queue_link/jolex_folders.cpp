/*
 * Builds the plug-in's folder paths from the host's application and roaming-data folders and
 * creates them on disk where asked. EnsureConfigFolder picks its root by the Config flag, and
 * SetUpConfigFolder runs DetectConfigFolder before it.
 */
#include "jolex_folders.h"

#include "common/config_folder.h"
#include "host/file_utils.h"

namespace {

// Takes the folder by value, so calls can nest without changing the caller's path.
host::IDFile Appended(host::IDFile folder, const char* name) {
    host::FileUtils::AppendPath(&folder, host::PMString(name));
    return folder;
}

}  // namespace

host::IDFile GetPluginsMakerFolder() {
    host::IDFile app;
    host::FileUtils::GetAppFolder(&app);
    return Appended(Appended(app, kPlugInsFolderName), kMakerFolderName);
}

host::IDFile BaseFolder() {
    host::IDFile base;
    GetBaseFolder(&base);
    return base;
}

host::IDFile EnsureConfigFolder() {
    host::IDFile folder;
    // Each level is created as soon as it is appended, so every parent exists before its child is
    // made.
    auto descend = [&folder](const char* level) {
        host::FileUtils::AppendPath(&folder, host::PMString(level));
        host::FileUtils::CreateFolderIfNeeded(folder);
    };
    // A non-zero flag roots the folder under the application's plug-ins folder, which is made when
    // missing; zero roots it in the roaming data folder.
    if (ConfigFolderFlag() != 0) {
        host::FileUtils::GetAppFolder(&folder);
        descend(kPlugInsFolderName);
    } else {
        host::FileUtils::GetAppRoamingDataFolder(&folder, host::PMString(""));
    }
    descend(kMakerFolderName);
    descend(kConfigFolderName);
    return folder;
}

void SetUpConfigFolder() {
    DetectConfigFolder();
    EnsureConfigFolder();
}

host::IDFile EnsureBaseSubfolder(const char* name) {
    const host::IDFile base = BaseFolder();
    // The base is made first, because creating the subfolder needs its parent.
    host::FileUtils::CreateFolderIfNeeded(base);
    host::IDFile folder = Appended(base, name);
    host::FileUtils::CreateFolderIfNeeded(folder);
    return folder;
}
