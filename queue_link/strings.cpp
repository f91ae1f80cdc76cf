// Jolex's string table: the English texts behind its string keys.
#include <array>

#include "plugin_resources.h"

namespace jolex {
namespace {

constexpr host::StringEntry kStrings[] = {
    {"0x1A7300kJolexIdleTaskKey", "Jolex idle task"},
    {"0x1A7300kKVNJolexServerRunning", "Jolex is running on this server."},
    {"0x1A7300kJolexPrefsResetWarningKey",
     "The Jolex preferences file could not be used and was replaced by the defaults. "
     "The old file was kept beside it as \"KVN Jolex.prf.bak\" (\".bak.2\", \".bak.3\" ... when earlier "
     "copies are there)."},
    {"0x1A7300kJolexPrefsNotKeptWarningKey",
     "The Jolex preferences file could not be used, and no copy of it could be kept. "
     "Jolex runs on the defaults until the next start; the file was left unchanged."},
};

}  // namespace

// The array converts to a span over all four entries without copying them.
std::span<const host::StringEntry> StringTable() { return kStrings; }

}  // namespace jolex
