// Where Jolex keeps its files: the product family's folder "Corvane", in the
// application's "Plug-Ins" folder when a site put a "Config" folder there,
// otherwise in the user's roaming application-data folder.
#pragma once

#include <string>

#include "host/id_file.h"

inline constexpr const char* kMakerFolderName = "Corvane";
inline constexpr const char* kConfigFolderName = "Config";
inline constexpr const char* kLogsFolderName = "Logs";

// Sets the run state's Config-folder flag from what exists now; the choice
// holds until the next start.
void DetectConfigFolder();
// The base folder ("Corvane") the flag selects.
host::IDFile GetBaseFolder();
// The application's "Plug-Ins"/"Corvane", whatever the flag says.
host::IDFile GetPluginsMakerFolder();
// Makes the configuration folder exist, one level at a time, and gives it.
host::IDFile EnsureConfigFolder();
// Detects, then ensures: the start-up step.
void SetUpConfigFolder();
// The base folder's subfolder `name`, created when missing (with the base).
host::IDFile EnsureBaseSubfolder(const char* name);
