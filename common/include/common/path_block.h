// Paths held in memory blocks of the session memory service (second
// allocation entry), as zero-terminated UTF-8 texts. Every change allocates a
// new block and frees the old one, so the holder's pointer changes; when
// memory is short the old block stays and the operation answers -1.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/file_layer.h"
#include "host/pm_string.h"

// The block's bytes are the path; null means no path.
using PathBlock = char*;

// The file layer's probe file in a folder.
inline constexpr const char* kProbeFileName = "KVNTestFile.txt";

// int16 results: 0 success, -1 for a null holder or when memory is short.
int16_t SetPath(PathBlock* holder, const char* path);  // a null path gives the empty path
int16_t SetPathCString(PathBlock* holder, const char* path);
int16_t SetPathFromPMString(PathBlock* holder, const host::PMString& path);
// The path as a host string; returns 0.
int16_t UTF8PathToPMString(host::PMString* out, const char* path);
// The path, a separator unless the path is empty or already ends with one,
// and the component (null counts as empty).
int16_t AppendPathComponent(PathBlock* holder, const char* component);
int16_t AppendPathName(PathBlock* holder, const char* component);
int16_t AppendPathPString(PathBlock* holder, const uint8_t* component);
// The given path (which may be the holder's own) up to and including its last
// separator; the empty path when it has none.
int16_t SetPathToParent(PathBlock* holder, const char* path);
// Frees the block and sets the holder to null.
void FreePath(PathBlock* holder);

// File operations on the held path: the OS error (0 on success; for a delete 2
// when the file was missing), -1 for a null holder or path.
int16_t CreatePathFile(PathBlock* holder, FourCharCode creator, FourCharCode fileType);
int16_t DeletePathFile(PathBlock* holder);
int16_t OpenPathFile(PathBlock* holder, int16_t permission, int16_t* descriptor);

// What follows the last separator, into `destination`, terminated and cut to
// `destinationSize` - 1 bytes on a character boundary; -1 for a null argument
// or a size of 0 (a usable destination is emptied first).
int16_t GetPathFileName(char* destination, size_t destinationSize, const char* path);
// The same part as a PString of at most 255 bytes.
int16_t GetPathFileNamePString(uint8_t* destination, const char* path);
// The name of the last path element without its extension: it starts after
// the last separator and ends before the last dot that follows that separator
// (the end of the text when there is none). A dot inside a folder's name does
// not count.
void PStrBaseName(const uint8_t* path, uint8_t* destination);

// True when a file can be created in the folder: deletes a probe file there,
// creates it and deletes it again. The OS error (may be null) receives the
// create's error, or the first delete's when that failed for another reason
// than a missing file, or -1 when memory is short.
bool IsFolderWritable(const char* folder, int16_t* osError);

// Owns a path block and frees it on every path.
class PathOwner {
public:
    PathOwner() = default;
    PathOwner(const PathOwner&) = delete;
    PathOwner& operator=(const PathOwner&) = delete;
    ~PathOwner() { FreePath(&block_); }
    PathBlock* holder() { return &block_; }
    const char* c_str() const { return block_; }  // null without a path

private:
    PathBlock block_ = nullptr;
};
