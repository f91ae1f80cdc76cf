// File operations for plug-ins that move files between folders (job files
// above all): delete, and the FileUtils additions MoveFileW, CanOpen and
// GetModificationDate (declared with FileUtils). Each can be made to fail for
// one path, since tests run as root and permissions cannot block a file.
#pragma once

#include <cstdint>
#include <string>

#include "host/file_utils.h"
#include "host/id_file.h"

namespace host {

struct WFileUtility {
    // Deletes a file (not a folder); true when it existed and is gone.
    static bool DeleteFileW(const IDFile& file);
};

// Access values of FileUtils::CanOpen.
inline constexpr int32_t kOpenForRead = 1;
inline constexpr int32_t kOpenForWrite = 2;
inline constexpr int32_t kOpenForReadWrite = 3;

// Test seams: make one operation fail for one path (for a move, the source's
// path), or throw std::runtime_error there as a broken file system call
// might. They stay until cleared.
struct FileOpsFaults {
    enum class Op { Move, Open, Delete, ModificationDate, Copy };
    static void Fail(Op op, const std::string& path);
    static void Throw(Op op, const std::string& path);
    static void Clear();
};

}  // namespace host
