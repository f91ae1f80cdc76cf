// The zip writer's one layer over the operating system's file calls: the
// container is created, written, rewritten in place, cut back and put in
// place; sources are opened, described and read. Nothing else in the writer
// touches a file.
//
// The byte-moving calls go through a replaceable table so that tests can make
// a write or a read fail, or count what was read.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>

class ReplacingFile;

namespace vespren {

struct ZipFileCalls {
    ssize_t (*read)(int descriptor, void* buffer, size_t count);
    ssize_t (*write)(int descriptor, const void* bytes, size_t count);
    ssize_t (*pwrite)(int descriptor, const void* bytes, size_t count, off_t offset);
};
// Null restores the system's own calls.
void SetZipFileCalls(const ZipFileCalls* calls);

// Owns a descriptor and closes it on every path.
class ZipFileHandle {
public:
    ZipFileHandle() = default;
    explicit ZipFileHandle(int descriptor) : descriptor_(descriptor) {}
    ZipFileHandle(const ZipFileHandle&) = delete;
    ZipFileHandle& operator=(const ZipFileHandle&) = delete;
    ~ZipFileHandle() { Close(); }
    int get() const { return descriptor_; }
    explicit operator bool() const { return descriptor_ >= 0; }
    // Closes what was held and takes the descriptor.
    void Reset(int descriptor) {
        Close();
        descriptor_ = descriptor;
    }
    // The system's answer to the close; 0 without a descriptor.
    int Close();

private:
    int descriptor_ = -1;
};

// The container as it is written: a new file beside its path that takes the
// path's place only once it is whole, as every file the job replaces. A link
// at the path is replaced, never written through; a file there marked
// read-only is never replaced; after any failure the path keeps what it had.
class ZipContainerFile {
public:
    ZipContainerFile();
    ~ZipContainerFile();  // an uncommitted container is removed
    ZipContainerFile(const ZipContainerFile&) = delete;
    ZipContainerFile& operator=(const ZipContainerFile&) = delete;
    // False when the new file cannot be made, or the path is protected.
    bool Create(const char* path);
    int get() const;
    explicit operator bool() const { return get() >= 0; }
    // Flushes and closes the new container and puts it at its path; false
    // when any of that fails.
    bool Commit();

private:
    std::unique_ptr<ReplacingFile> file_;
};

// Opens an existing regular file for reading, without ever waiting: -1 for
// anything else (a pipe, a device, a folder) or when it cannot be opened.
int OpenSourceFile(const char* path);

// Writes all the bytes at the current position, or at `offset`; false when
// any of them could not be written.
bool WriteAll(int descriptor, const void* bytes, size_t count);
bool WriteAllAt(int descriptor, const void* bytes, size_t count, uint64_t offset);
// Cuts the file back to `length` bytes and moves the position there.
bool CutBack(int descriptor, uint64_t length);
// Reads up to `count` bytes: the count read, 0 at the end, -1 on failure.
int64_t ReadSome(int descriptor, void* buffer, size_t count);
// Reads exactly `count` bytes at `offset` without moving the position.
bool ReadAt(int descriptor, void* buffer, size_t count, uint64_t offset);

// What the writer needs to know of a source.
struct SourceFileStat {
    bool regular = false;
    bool ownerMayWrite = false;
    uint64_t size = 0;
    time_t modified = 0;
    time_t accessed = 0;
    time_t created = 0;  // the birth time, or the modification time where the file system keeps none
};
bool StatSourceFile(int descriptor, SourceFileStat* stat);

}  // namespace vespren
