// Vespren's string table: the English texts behind its string keys.
#include <array>

#include "plugin_resources.h"

namespace vespren {
namespace {

constexpr host::StringEntry kStrings[] = {
    {"0x10FD00kTGPDIdleTaskKey", "Vespren idle task"},
    {"0x10FD00kTGPDServerRunning", "Vespren is running on this server."},
};

}  // namespace

std::span<const host::StringEntry> StringTable() { return kStrings; }

}  // namespace vespren
