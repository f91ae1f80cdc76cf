// Plenwise's string table: the English texts behind its string keys.
#include <array>

#include "plugin_resources.h"

namespace plenwise {
namespace {

constexpr host::StringEntry kStrings[] = {
    {"0x11b800kPLNWIdleTaskKey", "Plenwise idle task"},
    {"0x11b800kPLNWServerRunning", "Plenwise is running on this server."},
};

}  // namespace

std::span<const host::StringEntry> StringTable() { return kStrings; }

}  // namespace plenwise
