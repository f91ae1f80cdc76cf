// Where the product family keeps its configuration: "Config" in the family's
// folder "Corvane". A site that puts application folder/"Plug-Ins"/"Corvane"/
// "Config" in place keeps every plug-in's files there; otherwise they live in
// "Corvane" in the user's roaming application-data folder. The choice is made
// once at start-up and holds until the next start.
#pragma once

#include <cstdint>

#include "host/id_file.h"

inline constexpr const char* kMakerFolderName = "Corvane";
inline constexpr const char* kConfigFolderName = "Config";
inline constexpr const char* kPlugInsFolderName = "Plug-Ins";

// The Config flag: 1 when the application's "Plug-Ins"/"Corvane"/"Config"
// was found at start-up, else 0. One per plug-in.
int16_t ConfigFolderFlag();
void SetConfigFolderFlag(int16_t flag);

// Sets the Config flag from what exists now.
void DetectConfigFolder();
// The base folder the flag selects: application folder/"Plug-Ins"/"Corvane",
// or roaming folder/"Corvane".
void GetBaseFolder(host::IDFile* folder);
// The base folder's "Config".
void GetConfigFolder(host::IDFile* folder);
// Creates the base folder and its "Config" when missing; true when "Config"
// exists afterwards.
bool CreateConfigFolderIfNeeded();
