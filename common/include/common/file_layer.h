// The plug-ins' own small file layer over the runtime's descriptor functions,
// for work with paths as UTF-8 texts (job files, element lists, probe files).
//
// Each operation reports a FileResultCode and the runtime's error number (the
// OS error). Chained operations take the previous result as their last
// argument and do nothing when it is not 0, so a sequence of calls can be
// tested once at its end. A path that is not valid UTF-8 fails with the
// operation's own code and the OS error EILSEQ.
#pragma once

#include <cstdint>
#include <string>

#include <sys/types.h>

using FileResultCode = int16_t;

inline constexpr FileResultCode kFileOk = 0;
inline constexpr FileResultCode kFileOpenFailed = -2;
inline constexpr FileResultCode kFileSizeFailed = -3;  // seeking to the end failed
inline constexpr FileResultCode kFileReadFailed = -5;
inline constexpr FileResultCode kFileWriteFailed = -6;  // also a write of fewer bytes than asked
inline constexpr FileResultCode kFileSeekFailed = -8;   // also a seek mode other than 0 to 3
inline constexpr FileResultCode kFileDeleteFailed = -9;
inline constexpr FileResultCode kFileCreateFailed = -11;  // also when the file exists

// OS error of a delete whose file was missing (the older runtime's number).
inline constexpr int16_t kOsErrorFileNotFound = 2;
// OS error of a read that met the end of the file.
inline constexpr int16_t kOsErrorEndOfFile = -1;

// Reads and writes move at most this many bytes per runtime call.
inline constexpr int32_t kFilePieceBytes = 65534;

// Permissions of FileOpen.
inline constexpr int16_t kOpenReadWrite = 0;
inline constexpr int16_t kOpenReadOnly = 1;
inline constexpr int16_t kOpenWriteOnly = 2;
inline constexpr int16_t kOpenReadWriteToo = 3;  // same as 0

// Seek modes of FileSetPosition.
inline constexpr int16_t kSeekFromStart = 0;
inline constexpr int16_t kSeekFromStartToo = 1;  // same as 0
inline constexpr int16_t kSeekFromEnd = 2;
inline constexpr int16_t kSeekFromCurrent = 3;

// Four-character creator and file type, first character in the high byte.
using FourCharCode = uint32_t;
constexpr FourCharCode MakeFourCharCode(const char (&c)[5]) {
    return (static_cast<uint32_t>(static_cast<uint8_t>(c[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c[2])) << 8) | static_cast<uint32_t>(static_cast<uint8_t>(c[3]));
}
inline constexpr FourCharCode kTextFileCreator = MakeFourCharCode("ttxt");
inline constexpr FourCharCode kTextFileType = MakeFourCharCode("TEXT");

// Chained operations. `osError` may be null.

// Creates the file exclusively (owner read and write) and closes it again:
// 0, or -11 also when the file exists. The creator and the type are accepted
// for the old file manager's sake and not stored. A null path gives 0.
FileResultCode FileCreate(const char* path, FourCharCode creator, FourCharCode fileType, int16_t* osError,
                          FileResultCode incoming);
// Opens without creating, in binary mode: 0, or -2 with the descriptor -1.
// A null path or descriptor out gives 0 and opens nothing.
FileResultCode FileOpen(const char* path, int16_t permission, int16_t* descriptor, int16_t* osError,
                        FileResultCode incoming);
// The same for a file this process just created (FileCreate) and now opens
// again by its path: a link or anything but a plain file found there (put in
// its place by whoever else can write the folder) is not opened, so the
// bytes never land outside the folder: -2 with OS error ELOOP or EINVAL.
FileResultCode FileOpenCreated(const char* path, int16_t permission, int16_t* descriptor, int16_t* osError,
                               FileResultCode incoming);
// The size, by seeking to the end and back: 0, or -3. A null size out gives 0.
FileResultCode FileGetSize(int16_t descriptor, int32_t* size, int16_t* osError, FileResultCode incoming);
// The same for files of 2 GiB and more.
FileResultCode FileGetSize64(int16_t descriptor, int64_t* size, int16_t* osError, FileResultCode incoming);
FileResultCode FileSetPosition(int16_t descriptor, int16_t mode, int32_t offset, int16_t* osError,
                               FileResultCode incoming);
// Reads `*count` bytes in pieces of at most 65,534; `*count` becomes the
// number read. The end of the file is no failure: 0 with OS error -1.
FileResultCode FileRead(int16_t descriptor, void* buffer, int32_t* count, int16_t* osError,
                        FileResultCode incoming);
// Writes `*count` bytes in pieces of at most 65,534; `*count` becomes the
// number written in full pieces. A short write fails with -6.
FileResultCode FileWrite(int16_t descriptor, const void* bytes, int32_t* count, int16_t* osError,
                         FileResultCode incoming);

// Unchained operations.

// Renames `from` over `to` (a file there is replaced in one step; a link
// there is replaced as a link): 0, or -6 with the OS error.
FileResultCode FileRenameOver(const char* from, const char* to, int16_t* osError);

// True for a plain file (not followed through a link) whose owner-write bit is
// clear: such a file is neither deleted nor replaced.
bool IsMarkedReadOnly(const char* path);
// Removes the file: 0 (OS error 2 when it was missing), or -9 (OS error 13
// for a file marked read-only). A null path gives 0.
FileResultCode FileDelete(const char* path, int16_t* osError);
// The same for a file this process made for its own work and that no one
// else can have put in its place (a job's element file, whose name the job
// cleared before the file was made): removed with one call, without the look
// at the read-only mark, which only a user's file can carry. Same results.
FileResultCode FileDeleteWorkFile(const char* path, int16_t* osError);
// Closes every descriptor of 0 or more and gives the runtime's result; a
// negative descriptor gives 0.
int16_t FileClose(int16_t descriptor);

// True for a path that starts at the root. A relative one would be taken
// from whatever folder the server happens to run in.
bool IsAbsolutePath(const char* path);

// The host's directory separator, fetched once.
char DirectorySeparator();
// The same as a one-character terminated text.
const char* DirectorySeparatorString();

// The file a path names once its links are followed, also when that file is
// not there yet, for files that are replaced by renaming a new one over them:
// replaced where the link points, the link stays a link. Any other path, or a
// link that cannot be read (or a loop of links), is given back as it is.
std::string LinkTargetPath(const std::string& path);

// Owns a descriptor and closes it on every path.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int16_t descriptor) : descriptor_(descriptor) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { FileClose(descriptor_); }
    // For FileOpen's descriptor out; closes what was held.
    int16_t* Out() {
        FileClose(descriptor_);
        descriptor_ = -1;
        return &descriptor_;
    }
    int16_t get() const { return descriptor_; }

private:
    int16_t descriptor_ = -1;
};

// The runtime's read, write, close and open, replaceable so that tests can
// watch the pieces and make calls fail. Null restores the runtime's own; a
// null close or open uses the runtime's.
struct FileRuntime {
    ssize_t (*read)(int descriptor, void* buffer, size_t count);
    ssize_t (*write)(int descriptor, const void* bytes, size_t count);
    int (*close)(int descriptor) = nullptr;
    int (*open)(const char* path, int flags, mode_t mode) = nullptr;
};
void SetFileRuntime(const FileRuntime* runtime);
