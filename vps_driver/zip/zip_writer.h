// The zip container writer: create, add files, close. Entries are stored or
// deflated by their names, every local header is rewritten in place once its
// entry's sizes and CRC are known (so no data descriptor follows the data),
// and the central directory is written at close from what each add kept.
//
// There is no zip64: a source, offset or count that does not fit the 32-bit
// and 16-bit fields is refused before anything of it is written.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "zip/zip_file_io.h"
#include "zip/zip_result.h"

namespace vespren {

// The values of one entry's local and central headers.
struct ZipEntryInfo {
    uint16_t flags = 0;
    uint16_t method = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
    uint32_t crc32 = 0;
    uint32_t compressedSize = 0;
    uint32_t uncompressedSize = 0;
    uint32_t externalAttributes = 0;
    int32_t modified = 0;  // Unix seconds
    int32_t accessed = 0;
    int32_t created = 0;
    uint32_t localHeaderOffset = 0;
    std::string name;  // code page 437 bytes
};

// What an entry takes from its source file.
struct ZipSourceInfo {
    uint32_t externalAttributes = 0;
    uint64_t size = 0;  // the whole size; the headers carry its low 32 bits
    int32_t modified = 0;
    int32_t accessed = 0;
    int32_t created = 0;
    uint16_t dosTime = 0;
    uint16_t dosDate = 0;
};

// The state of one open container.
struct ZipWriter {
    ZipContainerFile file;
    uint64_t bytesWritten = 0;  // the next local header's offset
    // The entry being added.
    ZipFileHandle source;
    uint64_t bytesRead = 0;
    uint32_t crc = 0;
    uint64_t entryBytesWritten = 0;
    uint8_t copyBuffer[16384] = {};
    std::vector<ZipEntryInfo> entries;
};

// Each operation answers kZipOk or one of the codes of zip_result.h.

// Starts the container file, which replaces what is at `path` only when
// closed whole; null when it cannot be created or the path is protected.
// Sets the time-zone information the file times are converted with.
std::unique_ptr<ZipWriter> CreateZipContainer(const char* path);
// Adds the file under its own file name (what follows the last "/").
ZipResult AddFileToZip(const char* path, ZipWriter& writer);
// Adds the source under the given UTF-8 name. An add that fails leaves no
// entry and none of its bytes: the container is cut back to where it began.
ZipResult AddZipEntry(ZipWriter& writer, std::string_view name, const char* sourcePath);
// Writes the central directory and the end record and puts the container at
// its path; after a failure the path keeps what it had.
ZipResult CloseZipContainer(std::unique_ptr<ZipWriter> writer);

// Attributes, size and times of an open source; kZipFileFailed for anything
// but a regular file or when its information cannot be read.
ZipResult ReadSourceFileInfo(int source, ZipSourceInfo* info);
// The Unix seconds of a moment for the extended-time field: the moment
// itself, except that a local year before 1970 becomes 1970-01-01 and one
// from 2038 on 2037-12-31, keeping the local time of day.
int32_t FileTimeToUnixTime(time_t moment);
// The MS-DOS date and time of the moment in its own local time; before 1980
// 1980-01-01 00:00:00, after 2107 2107-12-31 23:59:58.
void FileTimeToDosTime(time_t moment, uint16_t* dosDate, uint16_t* dosTime);

// The limits of fields without zip64. An all-ones value is refused too: to
// readers it means "look in the zip64 record".
inline constexpr uint64_t kZip32Limit = 0xFFFFFFFFull;  // sizes and offsets below this
inline constexpr uint64_t kZipEntryLimit = 0xFFFFull;   // entry counts below this
bool EntryFits(uint64_t sourceSize, uint64_t localHeaderOffset, uint64_t entryCount);
bool DirectoryFits(uint64_t directoryOffset, uint64_t directorySize, uint64_t entryCount);

}  // namespace vespren
