// Whether another process (or this one) still holds a job file open for
// writing: a script must never be handed half a file.
#pragma once

#include <string>

enum class WriterState {
    kNone,     // nobody writes the file now
    kHeld,     // a writer holds it open
    kUnknown,  // this file system cannot say; only the file's rest can tell
};

// Asks the kernel for a read lease, which it refuses exactly while the file
// is open for writing anywhere, and gives it back at once.
WriterState WriterHoldsFile(const std::string& path);
