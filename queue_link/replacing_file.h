// A file written whole and then put in place of the old one, so that a write
// that fails half-way (a full disk) never leaves the old file cut or empty.
#pragma once

#include <string>
#include <string_view>

class ReplacingFile {
public:
    // The new text goes to "<path>.new" in the same folder; nothing touches
    // `path` before Commit. A `path` that is a link is followed.
    explicit ReplacingFile(std::string path);
    ~ReplacingFile();  // an uncommitted new file is removed
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Sticky: after the first failure later writes do nothing.
    void Write(std::string_view bytes);
    // Flushes the new file to disk, closes it and renames it over `path`.
    // False, with the old file untouched, when any step so far failed or
    // the old file is marked read-only.
    bool Commit();
    // What failed first, for the log; empty while nothing failed.
    const std::string& Error() const { return error_; }

private:
    void Fail(const char* step, const std::string& path);

    std::string path_;
    std::string newPath_;
    int fd_ = -1;
    bool committed_ = false;
    std::string error_;
};
