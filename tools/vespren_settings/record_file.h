// The driver's preferences file as this program reads and replaces it: the
// driver's file name, folder rule and rule for refusing a file, but a refused
// or unreadable file is reported instead of being replaced.
#pragma once

#include <string>

namespace vespren_settings {

enum class LoadResult {
    kRead,        // the file's record
    kDefaults,    // no file, or an empty one: the driver's defaults
    kForeign,     // another record or version, cut short, or values the driver refuses
    kUnreadable,  // there, but cannot be read
};

// The settings file the driver of this host session would use. The host must exist.
std::string SettingsFilePath();

// Fills the driver's record from `path` (or with its defaults).
LoadResult LoadSettingsRecord(const std::string& path, std::string* error);

// Writes the whole record to `path` through a temporary file in the same
// folder, renamed over the old file only once every byte is on disk; creates
// the configuration folder when missing. False with the reason otherwise,
// and the old file is untouched.
bool SaveSettingsRecord(const std::string& path, std::string* error);

}  // namespace vespren_settings
