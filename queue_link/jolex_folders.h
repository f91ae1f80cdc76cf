// The folders Jolex keeps its files in. The base folder ("Corvane") is the
// product family's choice (common/config_folder.h); Jolex makes its
// configuration folder one level at a time and keeps its logs beside it.
#pragma once

#include "host/id_file.h"

inline constexpr const char* kLogsFolderName = "Logs";

// The application's "Plug-Ins"/"Corvane", whatever the Config flag says.
host::IDFile GetPluginsMakerFolder();
// The base folder the Config flag selects.
host::IDFile BaseFolder();
// Makes the configuration folder exist, one level at a time, and gives it.
host::IDFile EnsureConfigFolder();
// The start-up step: detect where the files live, then make the folder.
void SetUpConfigFolder();
// The base folder's subfolder `name`, made when missing (with the base).
host::IDFile EnsureBaseSubfolder(const char* name);
