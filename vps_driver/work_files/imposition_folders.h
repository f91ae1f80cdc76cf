// The folders imposition uses: "Imposition" in the driver's base folder,
// made at start-up, where templates named without a folder are looked up.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/id_file.h"

namespace vespren {

inline constexpr const char* kImpositionFolderName = "Imposition";

// Base folder, then "Imposition", each created when missing.
void CreateImpositionFolder();

// The base folder's "Imposition", created (with the base folder) when missing.
void GetImpositionFolder(host::IDFile* folder);

// 1 when the path is rooted on its own: a letter, ":" and "\" (a drive), or
// the platform's own root, "/"; else 0. `separator` (may be null) receives
// the separator that follows the root.
int16_t IsDriveLetterPath(std::string_view path, char* separator);

}  // namespace vespren
