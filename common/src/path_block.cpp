/*
 * Keeps a path as a heap block of terminated text that a PathBlock holder points to. Every setter
 * builds a complete new block from up to three parts, then swaps it into the holder and frees the
 * old one. Because the swap comes last, a part may be a view into the holder's current block.
 * Other functions run file calls on the held path, copy its last name into C or Pascal strings, or
 * test a folder by writing a probe file in it. Most return 0 on success and -1 when the holder or
 * path is missing or no memory is left.
 */
#include "common/path_block.h"

#include <cstring>
#include <string>
#include <string_view>

#include "common/memory_runtime.h"
#include "common/pstring.h"
#include "common/text_conversion.h"

namespace {

// A new block holding the concatenation of the parts, terminated; null when
// memory is short.
PathBlock NewPathBlock(std::string_view a, std::string_view b = {}, std::string_view c = {}) {
    // One byte more than the parts is allocated, for the terminator written at block[total].
    const size_t total = a.size() + b.size() + c.size();
    auto* block = static_cast<char*>(AllocBlock2(static_cast<uint32_t>(total + 1)));
    if (block == nullptr) return nullptr;
    char* at = block;
    // Parts go in a, b, c order: "dir", a separator and "x" give "dir" plus separator plus "x", 5
    // bytes plus the terminator.
    for (const std::string_view part : {a, b, c}) {
        if (part.empty()) continue;  // an empty view may have no data pointer
        std::memcpy(at, part.data(), part.size());
        at += part.size();
    }
    block[total] = '\0';
    return block;
}

// Puts the new block in the holder and frees the old one.
int16_t Replace(PathBlock* holder, PathBlock block) {
    // When the new block could not be made, the holder keeps its old path and the caller sees -1.
    if (block == nullptr) return -1;
    if (*holder != nullptr) FreeBlock(*holder);
    *holder = block;
    return 0;
}

// A null string becomes an empty view, so a missing path or component acts like an empty one.
std::string_view View(const char* s) { return s != nullptr ? std::string_view(s) : std::string_view(); }

int16_t AppendComponent(PathBlock* holder, std::string_view component) {
    if (holder == nullptr) return -1;
    const std::string_view path = View(*holder);
    // A separator is added only between a non-empty path and a component, and never doubled. An
    // empty path yields the component alone, with no leading separator.
    const bool needsSeparator = !path.empty() && path.back() != DirectorySeparator();
    // `path` views the holder's own block; NewPathBlock copies it before Replace frees that block.
    return Replace(holder, NewPathBlock(path, needsSeparator ? DirectorySeparatorString() : "", component));
}

// What follows the path's last separator.
std::string_view FileNamePart(std::string_view path) {
    // No separator gives the whole path. A trailing separator gives an empty name: "dir" plus
    // separator gives "".
    const size_t at = path.rfind(DirectorySeparator());
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

}  // namespace

// A null path stores an empty string, not a null holder.
int16_t SetPath(PathBlock* holder, const char* path) {
    if (holder == nullptr) return -1;
    return Replace(holder, NewPathBlock(View(path)));
}

int16_t SetPathCString(PathBlock* holder, const char* path) { return SetPath(holder, path); }

// The UTF-8 copy lives until NewPathBlock has copied it into the block.
int16_t SetPathFromPMString(PathBlock* holder, const host::PMString& path) {
    if (holder == nullptr) return -1;
    const std::string utf8 = path.GetUTF8String();
    return Replace(holder, NewPathBlock(utf8));
}

// Returns 0 even when `out` is null and nothing is set.
int16_t UTF8PathToPMString(host::PMString* out, const char* path) {
    if (out != nullptr) out->SetString(View(path));
    return 0;
}

int16_t AppendPathComponent(PathBlock* holder, const char* component) {
    return AppendComponent(holder, View(component));
}

int16_t AppendPathName(PathBlock* holder, const char* component) { return AppendPathComponent(holder, component); }

// The component is a count-prefixed string, read through PStrView.
int16_t AppendPathPString(PathBlock* holder, const uint8_t* component) {
    return AppendComponent(holder, PStrView(component));
}

int16_t SetPathToParent(PathBlock* holder, const char* path) {
    if (holder == nullptr) return -1;
    const std::string_view p = View(path);
    const size_t at = p.rfind(DirectorySeparator());
    // The parent keeps its trailing separator, so "a", separator, "b" leaves "a" plus separator. A
    // path with no separator leaves an empty string.
    const size_t length = at == std::string_view::npos ? 0 : at + 1;
    // Built before the old block goes: `path` may be the holder's own block.
    return Replace(holder, NewPathBlock(p.substr(0, length)));
}

// Setting the holder to null after freeing makes a second call do nothing.
void FreePath(PathBlock* holder) {
    if (holder == nullptr || *holder == nullptr) return;
    FreeBlock(*holder);
    *holder = nullptr;
}

// With a held path, the result is the OS error that FileCreate reported, 0 when it succeeded.
int16_t CreatePathFile(PathBlock* holder, FourCharCode creator, FourCharCode fileType) {
    if (holder == nullptr || *holder == nullptr) return -1;
    int16_t osError = 0;
    FileCreate(*holder, creator, fileType, &osError, kFileOk);
    return osError;
}

int16_t DeletePathFile(PathBlock* holder) {
    if (holder == nullptr || *holder == nullptr) return -1;
    int16_t osError = 0;
    FileDelete(*holder, &osError);
    return osError;
}

int16_t OpenPathFile(PathBlock* holder, int16_t permission, int16_t* descriptor) {
    if (holder == nullptr || *holder == nullptr) return -1;
    int16_t osError = 0;
    FileOpen(*holder, permission, descriptor, &osError, kFileOk);
    return osError;
}

int16_t GetPathFileName(char* destination, size_t destinationSize, const char* path) {
    if (destination == nullptr || destinationSize == 0) return -1;
    // The destination is emptied before any further check, so every failure leaves a valid empty
    // string.
    destination[0] = '\0';
    if (path == nullptr) return -1;
    const std::string_view name = FileNamePart(path);
    // One byte stays free for the terminator. Utf8CutLength picks how many of the name's bytes fit
    // in destinationSize - 1.
    const size_t n = Utf8CutLength(name, destinationSize - 1);
    std::memcpy(destination, name.data(), n);
    destination[n] = '\0';
    return 0;
}

int16_t GetPathFileNamePString(uint8_t* destination, const char* path) {
    if (destination == nullptr) return -1;
    // The count byte is zeroed first, so a null path still leaves an empty Pascal string.
    destination[0] = 0;
    if (path == nullptr) return -1;
    const std::string_view name = FileNamePart(path);
    const size_t n = Utf8CutLength(name, kPStringMaxLength);
    std::memcpy(destination + 1, name.data(), n);
    // The count is written after the characters, and is at most kPStringMaxLength.
    destination[0] = static_cast<uint8_t>(n);
    return 0;
}

// Takes the last name and drops its last extension: "a.tar.gz" gives "a.tar", and ".profile" gives
// an empty name. memmove lets `path` and `destination` be the same buffer.
void PStrBaseName(const uint8_t* path, uint8_t* destination) {
    if (destination == nullptr) return;
    const std::string_view text = PStrView(path);
    const size_t separator = text.rfind(DirectorySeparator());
    const size_t start = separator == std::string_view::npos ? 0 : separator + 1;
    const std::string_view last = text.substr(start);
    const size_t dot = last.rfind('.');
    const std::string_view name = dot == std::string_view::npos ? last : last.substr(0, dot);
    if (!name.empty()) std::memmove(destination + 1, name.data(), name.size());
    destination[0] = static_cast<uint8_t>(name.size());
}

// Probes the folder by deleting any leftover probe file, creating a new one and deleting it again.
// The folder counts as writable exactly when the create returns kFileOk.
bool IsFolderWritable(const char* folder, int16_t* osError) {
    int16_t error = 0;
    // Every exit goes through report, so *osError always holds the last error kept in `error`.
    const auto report = [&](bool writable) {
        if (osError != nullptr) *osError = error;
        return writable;
    };
    if (folder == nullptr) {
        error = -1;
        return report(false);
    }
    const std::string_view f = folder;
    const bool needsSeparator = !f.empty() && f.back() != DirectorySeparator();
    PathOwner probe;
    if (Replace(probe.holder(), NewPathBlock(f, needsSeparator ? DirectorySeparatorString() : "", kProbeFileName)) != 0) {
        error = -1;
        return report(false);
    }
    FileDelete(probe.c_str(), &error);
    // A probe that was already absent is fine. Any other delete failure returns false with that
    // error.
    if (error != 0 && error != kOsErrorFileNotFound) return report(false);
    const bool created = FileCreate(probe.c_str(), kTextFileCreator, kTextFileType, &error, kFileOk) == kFileOk;
    int16_t ignored = 0;
    // This cleanup's result goes to `ignored`, so the create's outcome is what gets reported.
    FileDelete(probe.c_str(), &ignored);
    return report(created);
}
