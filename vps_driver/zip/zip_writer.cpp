/*
 * Builds a zip container one entry at a time and ends it with a central directory. AddZipEntry
 * opens the source, and AddOpenSource writes a provisional local header, streams the data either
 * stored through CopyStored or deflated through EntrySource and ContainerSink, then rewrites the
 * header in place with the CRC and sizes gathered in the shared ZipWriter fields. A failed add
 * cuts the file back to where its entry began, so bytesWritten stays the next header's offset.
 * CloseZipContainer turns the kept ZipEntryInfo list into central headers and the end record, then
 * commits the file.
 */
#include "zip/zip_writer.h"

#include <cstring>
#include <new>

#include "zip/crc32.h"
#include "zip/deflate_entry.h"
#include "zip/entry_name.h"
#include "zip/zip_records.h"

namespace vespren {
namespace {

// Unix mode bits of the external attributes' high half.
constexpr uint32_t kModeRegularReadWrite = 0x8180;  // regular file, owner read and write
// Owner read only; with the archive and read-only bits below, a read-only file gets external
// attributes 0x81000021, a writable one 0x81800020.
constexpr uint32_t kModeRegularReadOnly = 0x8100;
constexpr uint32_t kModeOwnerExecute = 0x0040;
// Windows attributes of the low byte, and the bits readers take from it.
constexpr uint32_t kAttributeReadOnly = 0x01;
constexpr uint32_t kAttributeArchive = 0x20;
// Only these bits of the low byte reach the header; both bits this file sets, 0x01 and 0x20, lie
// inside the mask.
constexpr uint32_t kAttributeMask = 0x37;

constexpr int kUnixFirstYear = 1970;
constexpr int kUnixLastYear = 2037;  // int32 seconds end in January 2038
constexpr int kDosFirstYear = 1980;
constexpr int kDosLastYear = 2107;   // seven bits of years from 1980

// The executable test: a file larger than this, with the marks below.
constexpr uint64_t kExecutableMinSize = 40;
constexpr uint16_t kExecutableMark = 0x54AD;
constexpr uint64_t kExecutableHeaderAt = 36;
constexpr int64_t kExecutableHeaderRoom = 52;

// Reads the first 40 bytes, checks the 2-byte mark at offset 0, takes a 4-byte offset from byte
// 36, and checks the 4-byte value found at that offset against four accepted values.
bool PassesExecutableTest(int source, uint64_t size) {
    // At most 40 bytes leaves no room for the 40-byte head read below.
    if (size <= kExecutableMinSize) return false;
    uint8_t head[kExecutableHeaderAt + 4];
    if (!ReadAt(source, head, sizeof head, 0)) return false;
    uint16_t mark = 0;
    std::memcpy(&mark, head, sizeof mark);
    if (mark != kExecutableMark) return false;
    int32_t at = 0;
    std::memcpy(&at, head + kExecutableHeaderAt, sizeof at);
    // The offset must leave 52 bytes before the end: with size 100, an offset of 40 passes (92 <
    // 100), one of 48 is refused (100 is not below 100).
    if (at < 0 || static_cast<int64_t>(at) + kExecutableHeaderRoom >= static_cast<int64_t>(size)) return false;
    int32_t kind = 0;
    if (!ReadAt(source, &kind, sizeof kind, static_cast<uint64_t>(at))) return false;
    return kind == 0x5A4D || kind == 0x454C || kind == 0x454E || kind == 0x4550;
}

// Reads the entry's source for the compressor, keeping the count and the CRC.
class EntrySource final : public DeflateSource {
public:
    // Feeds DeflateEntry from the open source and keeps the CRC and byte count the final header
    // needs.
    explicit EntrySource(ZipWriter& writer) : writer_(writer) {}
    int64_t Read(uint8_t* buffer, size_t count) override {
        // Only a positive count updates the CRC and total; 0 for the end and -1 for a failure go
        // back to the compressor unchanged.
        const int64_t n = ReadSome(writer_.source.get(), buffer, count);
        if (n > 0) {
            writer_.crc = Crc32Update(writer_.crc, buffer, static_cast<size_t>(n));
            writer_.bytesRead += static_cast<uint64_t>(n);
        }
        return n;
    }

private:
    ZipWriter& writer_;
};

// Writes the compressor's output to the container, keeping the count.
class ContainerSink final : public DeflateSink {
public:
    explicit ContainerSink(ZipWriter& writer) : writer_(writer) {}
    // Writes at the container's current position, right after the header; entryBytesWritten is
    // what later gives the compressed size.
    bool Write(const uint8_t* bytes, size_t count) override {
        if (!WriteAll(writer_.file.get(), bytes, count)) return false;
        writer_.entryBytesWritten += count;
        return true;
    }

private:
    ZipWriter& writer_;
};

// The fields the local and the central header share.
template <class Header>
void FillSharedFields(Header& h, const ZipEntryInfo& entry) {
    // Every field here is the same in both headers, so the rewritten local header and the central
    // header cannot disagree.
    h.versionNeeded = kVersionNeeded;
    h.flags = entry.flags;
    h.method = entry.method;
    h.dosTime = entry.dosTime;
    h.dosDate = entry.dosDate;
    h.crc32 = entry.crc32;
    h.compressedSize = entry.compressedSize;
    h.uncompressedSize = entry.uncompressedSize;
    h.nameLength = static_cast<uint16_t>(entry.name.size());
}

// The local header, the name and the extended time, as one piece of bytes.
std::string LocalHeaderBytes(const ZipEntryInfo& entry) {
    LocalFileHeader header{};
    header.signature = kLocalHeaderSignature;
    FillSharedFields(header, entry);
    // The extended time is the only extra field, so its 17 bytes are the whole extra length.
    header.extraLength = sizeof(LocalExtendedTime);
    const LocalExtendedTime times{kExtendedTimeId, 13, kExtendedTimeFlags, entry.modified, entry.accessed,
                                  entry.created};
    // Header, name and extra field become one piece so they go out in one WriteAll, and the
    // rewrite is byte for byte the same length.
    std::string bytes(reinterpret_cast<const char*>(&header), sizeof header);
    bytes += entry.name;
    bytes.append(reinterpret_cast<const char*>(&times), sizeof times);
    return bytes;
}

std::string CentralHeaderBytes(const ZipEntryInfo& entry) {
    CentralDirectoryHeader h{};
    h.signature = kCentralHeaderSignature;
    h.versionMadeBy = kVersionMadeBy;
    FillSharedFields(h, entry);
    h.extraLength = sizeof(CentralExtendedTime);
    h.externalAttributes = entry.externalAttributes;
    h.localHeaderOffset = entry.localHeaderOffset;
    // The central copy carries only the modification time, hence a data size of 5.
    const CentralExtendedTime time{kExtendedTimeId, 5, kExtendedTimeFlags, entry.modified};
    std::string bytes(reinterpret_cast<const char*>(&h), sizeof h);
    bytes += entry.name;
    bytes.append(reinterpret_cast<const char*>(&time), sizeof time);
    return bytes;
}

// Copies a stored entry's data in pieces of the copy buffer.
ZipResult CopyStored(ZipWriter& writer) {
    for (;;) {
        // The end is a zero read, not the stat size, so a source that grows or shrinks is copied
        // as it is read; AddOpenSource checks the real totals afterwards.
        const int64_t n = ReadSome(writer.source.get(), writer.copyBuffer, sizeof writer.copyBuffer);
        if (n < 0) return kZipFileFailed;  // a read failure is no end of the file
        if (n == 0) return kZipOk;
        writer.crc = Crc32Update(writer.crc, writer.copyBuffer, static_cast<size_t>(n));
        writer.bytesRead += static_cast<uint64_t>(n);
        if (!WriteAll(writer.file.get(), writer.copyBuffer, static_cast<size_t>(n))) return kZipWriteFailed;
        writer.entryBytesWritten += static_cast<uint64_t>(n);
    }
}

// Writes one whole entry starting at writer.bytesWritten; on any failure the caller cuts the file
// back to that offset.
ZipResult AddOpenSource(ZipWriter& writer, ZipEntryInfo& entry) {
    ZipSourceInfo info;
    if (ReadSourceFileInfo(writer.source.get(), &info) != kZipOk) return kZipFileFailed;
    const uint64_t start = writer.bytesWritten;
    // Refused before a byte is written: the fields could not hold the entry.
    if (!EntryFits(info.size, start, writer.entries.size())) return kZipWriteFailed;

    // Stored entries get only the data-descriptor bit, deflated ones also the maximum-compression
    // bit.
    entry.flags = kFlagDataDescriptor | (entry.method == kMethodDeflated ? kFlagMaximumCompression : 0);
    entry.dosTime = info.dosTime;
    entry.dosDate = info.dosDate;
    entry.crc32 = 0;
    // Provisional sizes from stat; a deflated entry's compressed size is unknown yet, so it is 0
    // until the rewrite.
    entry.uncompressedSize = static_cast<uint32_t>(info.size);
    entry.compressedSize = entry.method == kMethodStored ? static_cast<uint32_t>(info.size) : 0;
    entry.externalAttributes = info.externalAttributes;
    entry.modified = info.modified;
    entry.accessed = info.accessed;
    entry.created = info.created;
    entry.localHeaderOffset = static_cast<uint32_t>(start);

    const std::string header = LocalHeaderBytes(entry);
    if (!WriteAll(writer.file.get(), header.data(), header.size())) return kZipWriteFailed;
    // entryBytesWritten counts from the entry's start, header included, and restarts here because
    // it still holds the previous entry's count.
    writer.entryBytesWritten = header.size();
    writer.bytesRead = 0;
    writer.crc = 0;

    // The header's own length, so dataBytes below is the data alone: with a 9-byte name the header
    // is 30 + 9 + 17 = 56 bytes, and 1000 more bytes written give dataBytes 1000.
    const uint64_t dataStart = writer.entryBytesWritten;
    if (entry.method == kMethodStored) {
        const ZipResult copied = CopyStored(writer);
        if (copied != kZipOk) return copied;
    } else {
        EntrySource source(writer);
        ContainerSink sink(writer);
        switch (DeflateEntry(source, sink)) {
            case DeflateStatus::kDone:
                break;
            case DeflateStatus::kReadFailed:
                return kZipFileFailed;
            case DeflateStatus::kWriteFailed:
            case DeflateStatus::kNoMemory:
                return kZipWriteFailed;
        }
    }
    const uint64_t dataBytes = writer.entryBytesWritten - dataStart;
    // The source may have grown while it was read; the fields must still hold it.
    if (writer.bytesRead >= kZip32Limit || dataBytes >= kZip32Limit ||
        start + writer.entryBytesWritten >= kZip32Limit)
        return kZipWriteFailed;

    // Only fixed fields change, the name and extra field stay, so the new header has exactly the
    // old header's length and overwrites nothing of the data.
    entry.flags &= static_cast<uint16_t>(~kFlagDataDescriptor);
    entry.crc32 = writer.crc;
    entry.compressedSize = static_cast<uint32_t>(dataBytes);
    entry.uncompressedSize = static_cast<uint32_t>(writer.bytesRead);
    const std::string final = LocalHeaderBytes(entry);
    // A positioned write leaves the file position at the end of the data, where the next entry's
    // header goes.
    if (!WriteAllAt(writer.file.get(), final.data(), final.size(), start)) return kZipWriteFailed;
    return kZipOk;
}

}  // namespace

bool EntryFits(uint64_t sourceSize, uint64_t localHeaderOffset, uint64_t entryCount) {
    // entryCount + 1 is the count after this entry: 65533 entries already there gives 65534 <
    // 65535, so at most 65534 entries fit.
    return sourceSize < kZip32Limit && localHeaderOffset < kZip32Limit && entryCount + 1 < kZipEntryLimit;
}

bool DirectoryFits(uint64_t directoryOffset, uint64_t directorySize, uint64_t entryCount) {
    // The sum is checked too: each part may fit while the end record's offset plus size would not.
    return directoryOffset < kZip32Limit && directorySize < kZip32Limit &&
           directoryOffset + directorySize < kZip32Limit && entryCount < kZipEntryLimit;
}

int32_t FileTimeToUnixTime(time_t moment) {
    struct tm local {};
    // Without a local time the moment is kept as is, cut to 32 bits.
    if (localtime_r(&moment, &local) == nullptr) return static_cast<int32_t>(moment);
    const int year = local.tm_year + 1900;
    // In-range years pass through untouched; only out-of-range ones are rebuilt from the clamped
    // local date and the same time of day.
    if (year >= kUnixFirstYear && year <= kUnixLastYear) return static_cast<int32_t>(moment);
    if (year < kUnixFirstYear) {
        local.tm_year = kUnixFirstYear - 1900;
        local.tm_mon = 0;
        local.tm_mday = 1;
    } else {
        local.tm_year = kUnixLastYear - 1900;
        local.tm_mon = 11;
        local.tm_mday = 31;
    }
    local.tm_isdst = -1;  // that day's own offset, not the original moment's
    // mktime gives the clamped local moment; the casts keep its low 32 bits as a signed value.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(mktime(&local))));
}

void FileTimeToDosTime(time_t moment, uint16_t* dosDate, uint16_t* dosTime) {
    struct tm local {};
    // The defaults are 1980-01-01 00:00:00, used when the local time cannot be found.
    int year = kDosFirstYear, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    if (localtime_r(&moment, &local) != nullptr) {
        year = local.tm_year + 1900;
        month = local.tm_mon + 1;
        day = local.tm_mday;
        hour = local.tm_hour;
        minute = local.tm_min;
        second = local.tm_sec;
    }
    if (year < kDosFirstYear) {
        // Packs as year - 1980 in bits 9 and up, month in bits 5 to 8, day in bits 0 to 4: year
        // 1980, month 1, day 1 gives (0 << 9) | (1 << 5) | 1 = 33.
        year = kDosFirstYear, month = 1, day = 1, hour = 0, minute = 0, second = 0;
    } else if (year > kDosLastYear) {
        // DOS time keeps seconds in 2-second steps: 10:30:59 becomes (10 << 11) | (30 << 5) | 29 =
        // 21469, which reads back as 10:30:58.
        year = kDosLastYear, month = 12, day = 31, hour = 23, minute = 59, second = 58;
    }
    *dosDate = static_cast<uint16_t>(((year - kDosFirstYear) << 9) | (month << 5) | day);
    *dosTime = static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2));
}

// The Unix times come from stat's times through FileTimeToUnixTime; the DOS date and time come
// from the modification time only.
ZipResult ReadSourceFileInfo(int source, ZipSourceInfo* info) {
    SourceFileStat stat;
    if (info == nullptr || !StatSourceFile(source, &stat) || !stat.regular) return kZipFileFailed;
    const bool readOnly = !stat.ownerMayWrite;
    uint32_t mode = readOnly ? kModeRegularReadOnly : kModeRegularReadWrite;
    // Only the owner execute bit is added, and only when the head of the file passes the test
    // above.
    if (PassesExecutableTest(source, stat.size)) mode |= kModeOwnerExecute;
    const uint32_t windowsAttributes = kAttributeArchive | (readOnly ? kAttributeReadOnly : 0);
    // Unix mode in the high 16 bits, Windows attributes in the low byte.
    info->externalAttributes = (mode << 16) | (windowsAttributes & kAttributeMask);
    info->size = stat.size;
    info->modified = FileTimeToUnixTime(stat.modified);
    info->accessed = FileTimeToUnixTime(stat.accessed);
    info->created = FileTimeToUnixTime(stat.created);
    FileTimeToDosTime(stat.modified, &info->dosDate, &info->dosTime);
    return kZipOk;
}

std::unique_ptr<ZipWriter> CreateZipContainer(const char* path) {
    // localtime_r need not read the time-zone settings itself, so they are loaded once here before
    // any conversion.
    tzset();
    std::unique_ptr<ZipWriter> writer(new (std::nothrow) ZipWriter);
    if (!writer) return nullptr;
    // Returning null frees the writer; no file was put at the path.
    if (!writer->file.Create(path)) return nullptr;
    return writer;
}

ZipResult AddFileToZip(const char* path, ZipWriter& writer) {
    if (path == nullptr) return kZipBadArgument;
    const std::string_view whole(path);
    // "dir/a.txt" gives the name "a.txt"; a path without a slash is used whole.
    const size_t slash = whole.rfind('/');
    return AddZipEntry(writer, slash == std::string_view::npos ? whole : whole.substr(slash + 1), path);
}

ZipResult AddZipEntry(ZipWriter& writer, std::string_view name, const char* sourcePath) {
    if (sourcePath == nullptr) return kZipBadArgument;
    ZipEntryInfo entry;
    const ZipResult named = MakeEntryName(name, &entry.name);
    if (named != kZipOk) return named;
    // The method follows the converted name, so IsStoredName sees the same bytes the headers will
    // carry.
    entry.method = IsStoredName(entry.name) ? kMethodStored : kMethodDeflated;

    // Reset closes any descriptor left from before; OpenSourceFile answers -1 for anything but a
    // regular file, which leaves source false.
    writer.source.Reset(OpenSourceFile(sourcePath));
    if (!writer.source) return kZipFileFailed;
    // Where this entry's header goes and where the file is cut back to if the add fails.
    const uint64_t start = writer.bytesWritten;
    const ZipResult result = AddOpenSource(writer, entry);
    // Closed on success and failure alike, before any cut.
    writer.source.Close();
    if (result != kZipOk) {
        // Nothing of a failed entry stays, so later offsets stay true. When
        // even the cut fails, the container cannot be trusted any more.
        if (!CutBack(writer.file.get(), start)) return kZipWriteFailed;
        return result;
    }
    // Only a whole entry moves bytesWritten on and is kept for the central directory.
    writer.bytesWritten += writer.entryBytesWritten;
    writer.entries.push_back(std::move(entry));
    return kZipOk;
}

ZipResult CloseZipContainer(std::unique_ptr<ZipWriter> writer) {
    if (!writer) return kZipWriteFailed;
    // The directory starts right after the last kept entry, since failed entries were cut away.
    const uint64_t directoryOffset = writer->bytesWritten;
    std::string directory;
    // Each central header is 46 bytes plus name and 9-byte extra; 64 is only a capacity hint.
    directory.reserve(writer->entries.size() * (sizeof(CentralDirectoryHeader) + 64));
    for (const ZipEntryInfo& entry : writer->entries) directory += CentralHeaderBytes(entry);
    const uint64_t directorySize = directory.size();
    const uint64_t count = writer->entries.size();
    writer->entries.clear();
    // DirectoryFits is checked before anything is written, so an oversized directory never reaches
    // the file.
    bool ok = DirectoryFits(directoryOffset, directorySize, count) &&
              WriteAll(writer->file.get(), directory.data(), directory.size());
    if (ok) {
        EndOfCentralDirectory end{};
        end.signature = kEndRecordSignature;
        // The narrowing casts are exact because DirectoryFits held; the disk fields stay 0, a
        // single-disk container.
        end.entriesOnDisk = static_cast<uint16_t>(count);
        end.entries = static_cast<uint16_t>(count);
        end.directorySize = static_cast<uint32_t>(directorySize);
        end.directoryOffset = static_cast<uint32_t>(directoryOffset);
        ok = WriteAll(writer->file.get(), &end, sizeof end);
    }
    // A container whose last bytes never reached the disk is no container,
    // and one that is not whole never takes the place of what was there.
    if (!ok || !writer->file.Commit()) return kZipWriteFailed;
    return kZipOk;
}

}  // namespace vespren
