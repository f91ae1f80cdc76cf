// Foldwright's string table: the English texts behind its string keys.
#include "plugin_resources.h"

namespace foldwright {
// Foldwright shows no texts of its own yet.
std::span<const host::StringEntry> StringTable() { return {}; }

}  // namespace foldwright
