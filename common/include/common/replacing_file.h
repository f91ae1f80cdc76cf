// The one way a file that must not be lost is replaced (settings records,
// the status file, containers): the new text goes into a temporary file
// created exclusively beside the old one, every write, the flush and the
// close are checked, and only then is it renamed over the old file. A write
// that fails half-way (a full disk) never leaves the old file cut or empty,
// and a reader sees either the old file or the new one, never a mix. The new
// file keeps the old one's mode (and its owner and group where the process
// may set them). The temporary's name fits whatever the target's name is,
// and carries the writing process's id, so that what a killed process left
// is removed the next time a file in that folder is replaced.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What a link found at the path stands for.
enum class LinkAtPath {
    // A file the site keeps elsewhere and links into place (settings, the
    // status file a watcher reads): the file the link names is replaced, also
    // when it is not there yet, and the link stays a link.
    kReplaceTarget,
    // A name the job owns (a container): the link is replaced as a removed
    // link would be, and whatever it names is never touched.
    kReplaceLink,
};

class ReplacingFile {
public:
    // Creates the temporary file; nothing touches the file at `path` before
    // Commit. A file there that is marked read-only is refused at once.
    explicit ReplacingFile(const std::string& path, LinkAtPath links = LinkAtPath::kReplaceTarget);
    ~ReplacingFile();  // an uncommitted temporary file is removed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // False once anything failed; the temporary file is open while true.
    bool Good() const { return error_.empty(); }
    // The temporary file's descriptor, for writers that write at offsets
    // themselves (the zip writer): they check each of their writes and call
    // Fail on the first one that fails. -1 when it could not be created.
    int Descriptor() const { return fd_; }
    // The file Commit replaces (the link's target for kReplaceTarget).
    const std::string& Path() const { return path_; }

    // Sticky: after the first failure later writes do nothing.
    void Write(std::string_view bytes);
    void Write(const void* bytes, size_t count) { Write(std::string_view(static_cast<const char*>(bytes), count)); }
    // Records a failure of the caller's own (errno tells why): Commit will refuse.
    void Fail(const char* step);
    // Flushes the new file to disk, closes it and renames it over the path.
    // False, with the old file untouched, when any step so far failed or the
    // old file is marked read-only.
    bool Commit();
    // What failed first, for the log; empty while nothing failed.
    const std::string& Error() const { return error_; }
    // The system's error number of that first failure; 0 while nothing failed.
    int ErrorNumber() const { return errno_; }

    // The hidden temporary name for the target file name `name`: at most 255
    // bytes, however long `name` is (cut on a character boundary).
    static std::string TemporaryName(const std::string& name, long pid, uint64_t random);
    // The process id a temporary name of this writer carries, or 0 for any
    // other name.
    static long TemporaryOwner(std::string_view name);
    // Removes the temporaries in `folder` of processes that no longer run
    // (and that this user owns); the number removed. Done by every writer,
    // once per folder and process.
    static int RemoveDeadTemporaries(const std::string& folder);
    // The same, at most once per folder and process: for writers of their
    // own that use TemporaryName (the job file).
    static void RemoveDeadTemporariesOnce(const std::string& folder);

private:
    void Fail(const char* step, const std::string& path);
    void KeepModeAndOwner();

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    bool committed_ = false;
    std::string error_;
    int errno_ = 0;
};
