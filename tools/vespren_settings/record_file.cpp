#include "record_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "common/config_folder.h"
#include "common/file_layer.h"
#include "common/outside_input.h"
#include "common/prefs_file.h"
#include "common/replacing_file.h"
#include "host/id_file.h"

namespace vespren_settings {
namespace {

namespace fs = std::filesystem;

std::string Reason(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}

}  // namespace

std::string SettingsFilePath() {
    SetConfigFolderFlag(0);
    DetectConfigFolder();
    host::IDFile file;
    GetPrefsFile(ThisPlugInPrefs(), &file);
    return file.GetPath();
}

LoadResult LoadSettingsRecord(const std::string& path, std::string* error) {
    const PrefsTraits& traits = ThisPlugInPrefs();
    SetPrefsDefaults(traits);
    InputFile file(path.c_str());
    if (!file) {
        if (file.NotRegular()) {
            *error = path + " is not a regular file";
            return LoadResult::kUnreadable;
        }
        if (errno == ENOENT) return LoadResult::kDefaults;
        *error = Reason("cannot open", path);
        return LoadResult::kUnreadable;
    }
    std::vector<uint8_t> bytes(traits.recordSize);
    const int64_t read = file.ReadUpTo(bytes.data(), bytes.size());
    if (read < 0) {
        *error = Reason("cannot read", path);
        return LoadResult::kUnreadable;
    }
    bytes.resize(static_cast<size_t>(read));
    if (bytes.empty()) return LoadResult::kDefaults;
    // Refused as the driver refuses it: another record or version, a file
    // cut short (its missing part would silently become the defaults), a
    // value the driver cannot work with.
    std::string fault;
    if (!TakePrefsBytes(traits, bytes.data(), bytes.size(), &fault)) {
        *error = path + " " + fault +
                 "; the driver keeps a copy of it beside it (\".bak\") and starts on its defaults";
        return LoadResult::kForeign;
    }
    return LoadResult::kRead;
}

bool SaveSettingsRecord(const std::string& path, std::string* error) {
    const PrefsTraits& traits = ThisPlugInPrefs();
    // A settings file kept elsewhere and linked where the driver looks is
    // replaced where it is kept.
    const fs::path target = LinkTargetPath(path);
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        *error = "cannot create " + target.parent_path().string() + ": " + ec.message();
        return false;
    }
    ReplacingFile file(target.string());
    file.Write(traits.record, traits.recordSize);
    if (file.Commit()) return true;
    *error = "settings not saved, " + path + " is left as it was: " + file.Error();
    return false;
}

}  // namespace vespren_settings
