// Foldwright's resource table and string table.
#pragma once

#include <span>

#include "host/plugin.h"

namespace foldwright {

const host::ResourceTable& Resources();
std::span<const host::StringEntry> StringTable();

}  // namespace foldwright
