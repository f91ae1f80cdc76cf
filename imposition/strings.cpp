// Foldwright's string table: the English texts behind its string keys.
#include "plugin_resources.h"

namespace foldwright {
namespace {

constexpr host::StringEntry kStrings[] = {
    {"0x1E6400kFLDWMsgStr1Key",
     "The Foldwright preferences file was written by another version and has been replaced by the default "
     "settings."},
    // The File menu's imposition submenu.
    {"0x1E6400kFLDWFileMenuKey", "Imposition"},
};

}  // namespace

std::span<const host::StringEntry> StringTable() { return kStrings; }

}  // namespace foldwright
