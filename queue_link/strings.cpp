// Jolex's string table: the English texts behind its string keys.
#include <array>

#include "plugin_resources.h"

namespace jolex {
namespace {

constexpr host::StringEntry kStrings[] = {
    {"0x1A7300kJolexIdleTaskKey", "Jolex idle task"},
    {"0x1A7300kKVNJolexServerRunning", "Jolex is running on this server."},
};

}  // namespace

std::span<const host::StringEntry> StringTable() { return kStrings; }

}  // namespace jolex
