// The container's fixed records, little-endian and unpadded as zip readers
// expect them. Each is written from these structs only.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace vespren {

// The headers are copied byte for byte out of these structs into the container, so on a big-endian
// machine every multi-byte field would come out reversed; the build stops here instead.
static_assert(std::endian::native == std::endian::little, "the records are copied as they lie in memory");

// Each record begins with its signature, the value zip readers look for to tell a local header, a
// central header and the end record apart.
inline constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr uint32_t kEndRecordSignature = 0x06054b50;
// Made by: low byte 23 (APPNOTE version 2.3), high byte 11 (NTFS).
inline constexpr uint16_t kVersionMadeBy = 0x0B17;
// Needed to extract: 2.0, deflate.
inline constexpr uint16_t kVersionNeeded = 20;
inline constexpr uint16_t kMethodStored = 0;
inline constexpr uint16_t kMethodDeflated = 8;
// General-purpose flag bits.
inline constexpr uint16_t kFlagMaximumCompression = 0x0002;
// The writer sets this bit only in the first local header, then clears it when the header is
// rewritten with the real CRC and sizes, so no finished header keeps it.
inline constexpr uint16_t kFlagDataDescriptor = 0x0008;  // only until the header is rewritten
// Extended timestamp extra field: "UT", flags for modification, access, creation.
inline constexpr uint16_t kExtendedTimeId = 0x5455;
// Three bits for modification, access and creation; the central field keeps the same flags but
// carries only the modification time.
inline constexpr uint8_t kExtendedTimeFlags = 0x07;

#pragma pack(push, 1)

// Packing to one byte keeps the int32 times straight after the flag byte at offset 5; with natural
// alignment they would move and the struct would grow.
struct LocalExtendedTime {
    uint16_t id;
    // dataSize counts the bytes after id and dataSize: one flag byte plus three 4-byte times, 1 +
    // 12 = 13, the struct's 17 bytes less 4.
    uint16_t dataSize;  // 13
    uint8_t flags;
    int32_t modified;
    int32_t accessed;
    int32_t created;
};
static_assert(sizeof(LocalExtendedTime) == 17);
static_assert(offsetof(LocalExtendedTime, modified) == 5);

struct CentralExtendedTime {
    uint16_t id;
    // One flag byte plus one 4-byte time: 1 + 4 = 5, so the whole field is 9 bytes.
    uint16_t dataSize;  // 5
    uint8_t flags;
    int32_t modified;
};
static_assert(sizeof(CentralExtendedTime) == 9);

// The fixed part of a local header; the entry name and the extra field follow it directly, sized
// by the last two fields.
struct LocalFileHeader {
    uint32_t signature;
    uint16_t versionNeeded;
    uint16_t flags;
    uint16_t method;
    uint16_t dosTime;
    uint16_t dosDate;
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint16_t nameLength;
    uint16_t extraLength;
};
// These asserts pin the size and field offsets that readers expect, so a layout change fails the
// build rather than the container.
static_assert(sizeof(LocalFileHeader) == 30);
static_assert(offsetof(LocalFileHeader, flags) == 6);
static_assert(offsetof(LocalFileHeader, dosTime) == 10);
static_assert(offsetof(LocalFileHeader, crc32) == 14);
static_assert(offsetof(LocalFileHeader, compressedSize) == 18);
static_assert(offsetof(LocalFileHeader, nameLength) == 26);

// The local header's fields plus version made by, comment, disk, attributes and the offset of the
// entry's local header.
struct CentralDirectoryHeader {
    uint32_t signature;
    uint16_t versionMadeBy;
    uint16_t versionNeeded;
    uint16_t flags;
    uint16_t method;
    uint16_t dosTime;
    uint16_t dosDate;
    uint32_t crc32;
    uint32_t compressedSize;
    uint32_t uncompressedSize;
    uint16_t nameLength;
    uint16_t extraLength;
    uint16_t commentLength;
    uint16_t diskNumberStart;
    uint16_t internalAttributes;
    uint32_t externalAttributes;
    uint32_t localHeaderOffset;
};
static_assert(sizeof(CentralDirectoryHeader) == 46);
static_assert(offsetof(CentralDirectoryHeader, crc32) == 16);
static_assert(offsetof(CentralDirectoryHeader, nameLength) == 28);
static_assert(offsetof(CentralDirectoryHeader, externalAttributes) == 38);
static_assert(offsetof(CentralDirectoryHeader, localHeaderOffset) == 42);

// Written once, after the central directory; the writer leaves the disk numbers and the comment
// length at zero.
struct EndOfCentralDirectory {
    uint32_t signature;
    uint16_t diskNumber;
    uint16_t directoryDisk;
    uint16_t entriesOnDisk;
    uint16_t entries;
    uint32_t directorySize;
    uint32_t directoryOffset;
    uint16_t commentLength;
};
static_assert(sizeof(EndOfCentralDirectory) == 22);
static_assert(offsetof(EndOfCentralDirectory, directorySize) == 12);

#pragma pack(pop)

}  // namespace vespren
