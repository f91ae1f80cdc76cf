// The zip container writer, checked by a Python reader that parses every
// header on its own and by Python's zipfile: header values, names, times,
// attributes, and the container's soundness when an add fails.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "support/file_bytes.h"
#include "support/python_check.h"
#include "support/temp_folder.h"
#include "zip/entry_name.h"
#include "zip/zip_file_io.h"
#include "zip/zip_records.h"
#include "zip/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using vespren::ZipResult;

using vdptest::ReadFileBytes;
using vdptest::WriteFileBytes;

// Sets a file's access and modification times (UTC seconds).
void SetTimes(const std::string& path, time_t modified, time_t accessed) {
    // utimensat takes the access time first and the modification time second. Flags 0 means a
    // symbolic link is followed.
    struct timespec times[2] = {{accessed, 0}, {modified, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

// timegm reads the fields as UTC, so the result does not depend on TZ.
time_t Utc(int year, int month, int day, int hour, int minute, int second) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return timegm(&t);
}

// A DOS date holds years since 1980 in bits 9 and up, the month in bits 5 to 8 and the day in bits
// 0 to 4. For example, 2024-03-02 gives (44 << 9) | (3 << 5) | 2 = 22626.
uint16_t DosDate(int year, int month, int day) { return static_cast<uint16_t>(((year - 1980) << 9) | (month << 5) | day); }
// A DOS time holds the hour in bits 11 and up, the minute in bits 5 to 10 and half the seconds in
// bits 0 to 4, so odd seconds round down. For example, 10:30:10 gives 20480 + 960 + 5 = 21445.
uint16_t DosTime(int hour, int minute, int second) { return static_cast<uint16_t>((hour << 11) | (minute << 5) | (second / 2)); }

// The time zone for one test: a POSIX rule with daylight saving, so that no
// time-zone database is needed.
class ScopedTimeZone {
public:
    // Keeps any earlier TZ for the destructor, then calls tzset so later local-time conversions
    // use the new rule.
    explicit ScopedTimeZone(const char* rule) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", rule, 1);
        tzset();
    }
    // Puts the earlier TZ back, or removes TZ if there was none, and calls tzset again so later
    // tests see the old zone.
    ~ScopedTimeZone() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};
// One hour east of UTC in winter. Summer time runs from the last Sunday of March to the last
// Sunday of October, at 03:00; the expected DOS times below follow this rule.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";

// The Python reader's view of a container.
struct Reading {
    rapidjson::Document json;
    // The Python check's exit status; -1 until it has run.
    int status = -1;
    // The script's whole output, printed with any failed assertion.
    std::string raw;
    // One object per entry, each with a local and a central header view.
    const rapidjson::Value& Entries() const { return json["entries"]; }
};

// Runs zip_headers.py on the container and, when extractTo is set, has it extract the entries too.
// The output must be JSON with entries. Its testzip must be null, which is zipfile's answer when
// no entry fails its check.
void Read(const std::string& container, Reading& reading, const std::string& extractTo = "") {
    std::vector<std::string> arguments{container};
    if (!extractTo.empty()) arguments.push_back(extractTo);
    reading.raw = vdptest::RunPythonCheck("zip_headers.py", arguments, &reading.status);
    reading.json.Parse(reading.raw.c_str());
    // These ASSERTs return from Read alone; the calling test keeps running.
    ASSERT_EQ(reading.status, 0) << reading.raw;
    ASSERT_FALSE(reading.json.HasParseError()) << reading.raw;
    ASSERT_TRUE(reading.json.HasMember("entries")) << reading.raw;
    EXPECT_TRUE(reading.json["testzip"].IsNull()) << reading.raw;
}

// Counts reads and can make them fail, for the writer's file layer.
struct FileCallSeam {
    // Number of read calls, failed ones included.
    static inline int64_t reads = 0;
    static inline int64_t bytesRead = 0;
    static inline int64_t failReadsAfter = -1;   // bytes; -1 never
    static inline int64_t failWritesAfter = -1;  // bytes written; -1 never
    static inline int64_t bytesWritten = 0;

    static ssize_t Read(int fd, void* buffer, size_t count) {
        ++reads;
        // The check comes before reading. A read that starts below the limit is served whole, so
        // the first failure may come somewhat past the limit.
        if (failReadsAfter >= 0 && bytesRead >= failReadsAfter) {
            errno = EIO;
            return -1;
        }
        const ssize_t n = ::read(fd, buffer, count);
        // Only bytes actually read are counted; end of file and errors add nothing.
        if (n > 0) bytesRead += n;
        return n;
    }
    // Refuses a write if its whole count would pass the limit, so none of it is written. An
    // allowed write is counted at its requested size.
    static bool WriteAllowed(size_t count) {
        if (failWritesAfter >= 0 && bytesWritten + static_cast<int64_t>(count) > failWritesAfter) {
            errno = ENOSPC;
            return false;
        }
        bytesWritten += static_cast<int64_t>(count);
        return true;
    }
    static ssize_t Write(int fd, const void* bytes, size_t count) {
        // Write and PWrite share one budget.
        return WriteAllowed(count) ? ::write(fd, bytes, count) : -1;
    }
    static ssize_t PWrite(int fd, const void* bytes, size_t count, off_t offset) {
        return WriteAllowed(count) ? ::pwrite(fd, bytes, count, offset) : -1;
    }
    // Resets every counter and limit for each test. The call table is static, so the address
    // handed over stays valid.
    static void Install() {
        reads = bytesRead = bytesWritten = 0;
        failReadsAfter = failWritesAfter = -1;
        static const vespren::ZipFileCalls calls{Read, Write, PWrite};
        vespren::SetZipFileCalls(&calls);
    }
};

class ZipWriterTest : public ::testing::Test {
protected:
    // Each test starts with the counting file layer and ends with the default one.
    void SetUp() override { FileCallSeam::Install(); }
    void TearDown() override { vespren::SetZipFileCalls(nullptr); }
    // A path inside this test's own temporary folder.
    std::string Path(const std::string& name) const { return folder_ / name; }
    vdptest::TempFolder folder_;
};

// --- Header values --------------------------------------------------------------

struct SourceFile {
    std::string relative;  // under the test folder
    std::string content;
    time_t modified;
    // Applied with chmod after the content is written, so a read-only file can still be filled.
    mode_t mode = 0644;
};

// What one entry's headers must hold, in the order the sources are added.
struct Expected {
    std::string name;      // as Python decodes it (code page 437)
    uint16_t method;
    uint16_t flags;
    uint16_t dosDate;
    uint16_t dosTime;
    // The modification time expected in the extra fields, as a signed 32-bit value.
    int32_t unixModified;
    // The external attributes expected in the central header.
    uint32_t external;
    int64_t compressedSize = -1;  // -1: not checked
    std::string firstBytes;       // hex; empty: not checked
};

// Adds seventeen sources to one container, then checks each local and central header field as the
// Python reader reports it, and then the end record.
TEST_F(ZipWriterTest, EveryHeaderFieldAsAnIndependentReaderSeesIt) {
    // Spring is 09:30:10 UTC, which is 10:30:10 local on 2 March, before summer time starts.
    ScopedTimeZone zone(kCentralEurope);
    const time_t spring = Utc(2024, 3, 2, 9, 30, 10);
    // Executable test: 0x54AD at 0, h = 44 at 36, "PE\0\0" at h, larger than h + 52.
    std::string executable(100, '\0');
    executable[0] = '\xAD';
    executable[1] = '\x54';
    executable[36] = 44;
    executable[44] = 'P';
    executable[45] = 'E';
    // The sources cover compressed and stored suffixes, empty files, one base name in two folders,
    // winter and summer, dates past both ends of the formats, a read-only file, an executable and
    // names beyond ASCII.
    const std::vector<SourceFile> sources = {
        {"job.vps", std::string(5000, 'v') + "%!VPS-1.5\n", spring},
        {"Logo.ZIP", "PK not really", spring},
        {"report.gz", "gz bytes", spring},
        {"x.Z", "z bytes", spring},
        {"README", "read me, read me, read me", spring},
        {"empty.txt", "", spring},
        {"empty.zip", "", spring},
        {"a/dup.txt", "first", spring},
        {"b/dup.txt", "second", spring},
        {"january.txt", "winter", Utc(2024, 1, 15, 12, 0, 0)},
        {"july.txt", "summer", Utc(2024, 7, 15, 12, 0, 0)},
        {"future.txt", "2041", Utc(2041, 6, 1, 10, 20, 30)},
        {"past.txt", "1975", Utc(1975, 3, 1, 0, 0, 0)},
        {"locked.txt", "read only", spring, 0444},
        {"tool.bin", executable, spring},
        {"\xC3\xA9t\xC3\xA9.txt", "accented", spring},  // "été.txt"
        {"\xE2\x82\xAC.txt", "euro", spring},           // "€.txt": outside the code page
    };
    fs::create_directories(Path("a"));
    fs::create_directories(Path("b"));
    for (const SourceFile& s : sources) {
        WriteFileBytes(Path(s.relative), s.content);
        // The access time is set 60 seconds after the modification time so the two extra-field
        // times can be told apart.
        SetTimes(Path(s.relative), s.modified, s.modified + 60);
        chmod(Path(s.relative).c_str(), s.mode);
    }
    const int32_t springUnix = static_cast<int32_t>(spring);
    const uint32_t plain = 0x81800020;
    // Names on the stored list expect method 0 and flags 0, the rest method 8 and flags 2. Folders
    // are dropped, so both dup.txt entries have the same name, and the euro sign has no code page
    // 437 byte, so it becomes an underscore.
    const std::vector<Expected> expected = {
        {"job.vps", 8, 2, DosDate(2024, 3, 2), DosTime(10, 30, 10), springUnix, plain},
        {"Logo.ZIP", 0, 0, DosDate(2024, 3, 2), DosTime(10, 30, 10), springUnix, plain, 13, "504b206e6f742072"},
        {"report.gz", 0, 0, DosDate(2024, 3, 2), DosTime(10, 30, 10), springUnix, plain, 8},
        {"x.Z", 0, 0, DosDate(2024, 3, 2), DosTime(10, 30, 10), springUnix, plain, 7},
        {"README", 8, 2, DosDate(2024, 3, 2), DosTime(10, 30, 10), springUnix, plain},
        {"empty.txt", 8, 2, DosDate(2024, 3, 2), DosTime(10, 30, 10), springUnix, plain, 2, "0300"},
        {"empty.zip", 0, 0, DosDate(2024, 3, 2), DosTime(10, 30, 10), springUnix, plain, 0},
        {"dup.txt", 8, 2, DosDate(2024, 3, 2), DosTime(10, 30, 10), springUnix, plain},
        {"dup.txt", 8, 2, DosDate(2024, 3, 2), DosTime(10, 30, 10), springUnix, plain},
        // Winter: UTC+1; summer: UTC+2, each file by its own moment.
        {"january.txt", 8, 2, DosDate(2024, 1, 15), DosTime(13, 0, 0), static_cast<int32_t>(Utc(2024, 1, 15, 12, 0, 0)), plain},
        {"july.txt", 8, 2, DosDate(2024, 7, 15), DosTime(14, 0, 0), static_cast<int32_t>(Utc(2024, 7, 15, 12, 0, 0)), plain},
        // 2041: the DOS date holds it; the Unix time stops at 2037-12-31, same local time of day (12:20:30 CET).
        {"future.txt", 8, 2, DosDate(2041, 6, 1), DosTime(12, 20, 30), static_cast<int32_t>(Utc(2037, 12, 31, 11, 20, 30)), plain},
        // 1975: DOS dates start in 1980; the Unix time is the real one.
        {"past.txt", 8, 2, DosDate(1980, 1, 1), DosTime(0, 0, 0), static_cast<int32_t>(Utc(1975, 3, 1, 0, 0, 0)), plain},
        {"locked.txt", 8, 2, DosDate(2024, 3, 2), DosTime(10, 30, 10), springUnix, 0x81000021},
        {"tool.bin", 8, 2, DosDate(2024, 3, 2), DosTime(10, 30, 10), springUnix, 0x81C00020},
        {"\xC3\xA9t\xC3\xA9.txt", 8, 2, DosDate(2024, 3, 2), DosTime(10, 30, 10), springUnix, plain},
        {"_.txt", 8, 2, DosDate(2024, 3, 2), DosTime(10, 30, 10), springUnix, plain},
    };

    // CloseZipContainer takes the writer over by move, so it is not used after the close.
    auto writer = vespren::CreateZipContainer(Path("out.zip").c_str());
    ASSERT_TRUE(writer);
    // Sources are added in list order, so entry i matches sources[i] and expected[i].
    for (const SourceFile& s : sources) ASSERT_EQ(vespren::AddFileToZip(Path(s.relative).c_str(), *writer), 0) << s.relative;
    ASSERT_EQ(vespren::CloseZipContainer(std::move(writer)), 0);

    fs::create_directories(Path("extracted"));
    Reading reading;
    // The extracted folder gets each entry's bytes in a file named by its index, compared with the
    // source below.
    Read(Path("out.zip"), reading, Path("extracted"));
    const rapidjson::Value& entries = reading.Entries();
    ASSERT_EQ(entries.Size(), expected.size());
    uint64_t directorySize = 0;
    for (rapidjson::SizeType i = 0; i < entries.Size(); ++i) {
        const Expected& e = expected[i];
        const rapidjson::Value& local = entries[i]["local"];
        const rapidjson::Value& central = entries[i]["central"];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(entries[i]["name"].GetString(), e.name);
        // The name is checked both from the header parse and from the reader's separate list of
        // names.
        EXPECT_EQ(reading.json["names"][i].GetString(), e.name);
        EXPECT_EQ(ReadFileBytes(Path("extracted/" + std::to_string(i))), sources[i].content);

        EXPECT_EQ(local["signature"].GetUint(), 0x04034b50u);
        EXPECT_EQ(central["signature"].GetUint(), 0x02014b50u);
        EXPECT_EQ(central["madeBy"].GetUint(), 0x0B17u);
        EXPECT_EQ(local["needed"].GetUint(), 20u);
        EXPECT_EQ(central["needed"].GetUint(), 20u);
        EXPECT_EQ(local["flags"].GetUint(), e.flags);
        EXPECT_EQ(central["flags"].GetUint(), e.flags);
        EXPECT_EQ(local["method"].GetUint(), e.method);
        EXPECT_EQ(central["method"].GetUint(), e.method);
        EXPECT_EQ(local["dosDate"].GetUint(), e.dosDate);
        EXPECT_EQ(central["dosDate"].GetUint(), e.dosDate);
        EXPECT_EQ(local["dosTime"].GetUint(), e.dosTime);
        EXPECT_EQ(central["dosTime"].GetUint(), e.dosTime);
        // CRC and compressed size must agree between the two headers, and both headers must give
        // the source's true length.
        EXPECT_EQ(local["crc"].GetUint(), central["crc"].GetUint());
        EXPECT_EQ(local["compressedSize"].GetUint(), central["compressedSize"].GetUint());
        EXPECT_EQ(local["uncompressedSize"].GetUint(), sources[i].content.size());
        EXPECT_EQ(central["uncompressedSize"].GetUint(), sources[i].content.size());
        if (e.compressedSize >= 0) { EXPECT_EQ(central["compressedSize"].GetInt64(), e.compressedSize); }
        if (!e.firstBytes.empty()) { EXPECT_EQ(local["firstBytes"].GetString(), e.firstBytes); }
        // The local header's name must be the same as the central header's.
        EXPECT_TRUE(local["sameName"].GetBool());
        // The local extra field is 17 bytes: a 4-byte header plus 13 bytes of flags and three
        // 4-byte times. The central one keeps only the flags and the modification time, so it is 4
        // + 5 = 9 bytes.
        EXPECT_EQ(local["extraLength"].GetUint(), 17u);
        EXPECT_EQ(central["extraLength"].GetUint(), 9u);
        EXPECT_EQ(local["extra"]["size"].GetUint(), 13u);
        EXPECT_EQ(local["extra"]["flags"].GetUint(), 7u);
        EXPECT_EQ(central["extra"]["size"].GetUint(), 5u);
        EXPECT_EQ(central["extra"]["flags"].GetUint(), 7u);
        const rapidjson::Value& times = local["extra"]["times"];
        ASSERT_EQ(times.Size(), 3u);
        EXPECT_EQ(times[0].GetInt(), e.unixModified);
        EXPECT_EQ(central["extra"]["times"][0].GetInt(), e.unixModified);
        // The access time is checked only for spring files, where it was set to spring + 60.
        if (e.unixModified == springUnix) { EXPECT_EQ(times[1].GetInt(), springUnix + 60); }  // access
        EXPECT_NE(times[2].GetInt(), 0);                                                  // creation
        EXPECT_EQ(central["commentLength"].GetUint(), 0u);
        EXPECT_EQ(central["diskStart"].GetUint(), 0u);
        EXPECT_EQ(central["internal"].GetUint(), 0u);
        EXPECT_EQ(central["external"].GetUint(), e.external);
        // Each central header is 46 fixed bytes, plus the name, plus the 9-byte extra field, with
        // no comment; the sum must equal the end record's directory size.
        directorySize += 46 + central["nameLength"].GetUint() + 9;
    }
    const rapidjson::Value& end = reading.json["end"];
    EXPECT_EQ(end["disk"].GetUint(), 0u);
    EXPECT_EQ(end["directoryDisk"].GetUint(), 0u);
    EXPECT_EQ(end["entries"].GetUint(), expected.size());
    EXPECT_EQ(end["entriesOnDisk"].GetUint(), expected.size());
    EXPECT_EQ(end["directorySize"].GetUint64(), directorySize);
    EXPECT_EQ(end["commentLength"].GetUint(), 0u);
    // The end record starts right after the directory, and the file ends 22 bytes later: the
    // record's size when it has no comment.
    EXPECT_EQ(end["at"].GetUint64(), end["directoryOffset"].GetUint64() + directorySize);
    EXPECT_EQ(reading.json["fileSize"].GetUint64(), end["at"].GetUint64() + 22);
}

// --- Failures keep the container sound ---------------------------------------------

TEST_F(ZipWriterTest, AFailedAddLeavesNoBytesSoLaterOffsetsStayTrue) {
    // first.txt is added whole. The next two adds fail part-way, broken.txt while deflating and
    // Broken.zip while storing. last.txt must then follow first.txt directly.
    WriteFileBytes(Path("first.txt"), std::string(40000, 'a'));
    WriteFileBytes(Path("broken.txt"), std::string(100000, 'b'));
    WriteFileBytes(Path("Broken.zip"), std::string(100000, 'c'));
    WriteFileBytes(Path("last.txt"), "last");
    auto writer = vespren::CreateZipContainer(Path("out.zip").c_str());
    ASSERT_TRUE(writer);
    ASSERT_EQ(vespren::AddFileToZip(Path("first.txt").c_str(), *writer), 0);
    // A read failure part-way, deflated and stored: the entry fails, it does not end early as complete.
    FileCallSeam::failReadsAfter = FileCallSeam::bytesRead + 20000;
    // 0x200 is the code the test expects for a failed read; missing and non-regular sources below
    // get it too.
    EXPECT_EQ(vespren::AddFileToZip(Path("broken.txt").c_str(), *writer), 0x200);
    FileCallSeam::failReadsAfter = FileCallSeam::bytesRead + 20000;
    EXPECT_EQ(vespren::AddFileToZip(Path("Broken.zip").c_str(), *writer), 0x200);
    FileCallSeam::failReadsAfter = -1;
    ASSERT_EQ(vespren::AddFileToZip(Path("last.txt").c_str(), *writer), 0);
    ASSERT_EQ(vespren::CloseZipContainer(std::move(writer)), 0);

    Reading reading;
    Read(Path("out.zip"), reading);
    // Only first.txt and last.txt reach the directory.
    ASSERT_EQ(reading.Entries().Size(), 2u);
    EXPECT_STREQ(reading.Entries()[1]["name"].GetString(), "last.txt");
    EXPECT_TRUE(reading.Entries()[1]["local"]["sameName"].GetBool());
    // Nothing lies between the first entry's data and the second's header.
    const rapidjson::Value& first = reading.Entries()[0]["local"];
    EXPECT_EQ(reading.Entries()[1]["central"]["localOffset"].GetUint64(),
              first["dataAt"].GetUint64() + first["compressedSize"].GetUint64());
}

// Runs for a deflated and for a stored source. Writes fail 100 bytes in, the add reports 0x400,
// and the close then succeeds.
TEST_F(ZipWriterTest, AFailedWriteIsReportedAndCutBack) {
    WriteFileBytes(Path("job.vps"), std::string(300000, 'j'));
    WriteFileBytes(Path("Logo.zip"), std::string(300000, 'l'));
    for (const char* name : {"job.vps", "Logo.zip"}) {
        SCOPED_TRACE(name);
        auto writer = vespren::CreateZipContainer(Path("out.zip").c_str());
        ASSERT_TRUE(writer);
        FileCallSeam::failWritesAfter = FileCallSeam::bytesWritten + 100;  // the header goes, the data does not
        EXPECT_EQ(vespren::AddFileToZip(Path(name).c_str(), *writer), 0x400);
        FileCallSeam::failWritesAfter = -1;
        EXPECT_EQ(vespren::CloseZipContainer(std::move(writer)), 0);
        // Only the 22-byte end record remains; the header written before the failure has been cut
        // away.
        EXPECT_EQ(fs::file_size(Path("out.zip")), sizeof(vespren::EndOfCentralDirectory)) << "the end record alone";
    }
}

TEST_F(ZipWriterTest, AFailedCloseIsReported) {
    WriteFileBytes(Path("job.vps"), "job");
    auto writer = vespren::CreateZipContainer(Path("out.zip").c_str());
    ASSERT_TRUE(writer);
    ASSERT_EQ(vespren::AddFileToZip(Path("job.vps").c_str(), *writer), 0);
    // The limit equals what has been written, so the close's first write fails and 0x400 is
    // reported.
    FileCallSeam::failWritesAfter = FileCallSeam::bytesWritten;
    EXPECT_EQ(vespren::CloseZipContainer(std::move(writer)), 0x400);
}

// A 4 GiB source (1 << 32 bytes) is refused with 0x400 before any read call, as reads == 0 shows,
// and leaves only the end record.
TEST_F(ZipWriterTest, AFourGigabyteSourceIsRefusedUnread) {
    const std::string big = Path("big.vps");
    {
        const int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(4ull << 30)), 0);  // sparse: no disk is used
        ::close(fd);
    }
    auto writer = vespren::CreateZipContainer(Path("out.zip").c_str());
    ASSERT_TRUE(writer);
    EXPECT_EQ(vespren::AddFileToZip(big.c_str(), *writer), 0x400);
    EXPECT_EQ(FileCallSeam::reads, 0);
    EXPECT_EQ(vespren::CloseZipContainer(std::move(writer)), 0);
    EXPECT_EQ(fs::file_size(Path("out.zip")), sizeof(vespren::EndOfCentralDirectory));
}

// A folder, a FIFO and a missing path are each refused with 0x200. AddZipEntry with a null source
// path is refused with 0x10000, the code a refused name gets.
TEST_F(ZipWriterTest, OnlyRegularFilesAreSources) {
    fs::create_directories(Path("folder"));
    ASSERT_EQ(::mkfifo(Path("pipe.vps").c_str(), 0600), 0);  // no writer ever comes: an open would wait for ever
    auto writer = vespren::CreateZipContainer(Path("out.zip").c_str());
    ASSERT_TRUE(writer);
    EXPECT_EQ(vespren::AddFileToZip(Path("folder").c_str(), *writer), 0x200);
    EXPECT_EQ(vespren::AddFileToZip(Path("pipe.vps").c_str(), *writer), 0x200);
    EXPECT_EQ(vespren::AddFileToZip(Path("missing.txt").c_str(), *writer), 0x200);
    EXPECT_EQ(vespren::AddZipEntry(*writer, "x", nullptr), 0x10000);
    EXPECT_EQ(vespren::CloseZipContainer(std::move(writer)), 0);
}

// A container in a folder that does not exist gives an empty writer rather than an error code.
TEST_F(ZipWriterTest, ACreateThatFailsGivesNoWriter) {
    EXPECT_FALSE(vespren::CreateZipContainer(Path("no/such/folder/out.zip").c_str()));
}

// --- What is at the container's path ---------------------------------------------------

struct PathCase {
    const char* name;
    const char* at;  // "link": a link to a file outside; "readOnly": a file marked read-only; "older": a container
    bool failWrites;  // the container's last write fails
    // Whether CreateZipContainer gives a writer; a read-only file at the path means it does not.
    bool created;
};

void PrintTo(const PathCase& c, std::ostream* out) { *out << c.name; }

class ContainerPathTest : public ZipWriterTest, public ::testing::WithParamInterface<PathCase> {};

// The container is replaced as the job file is: a link is replaced, never
// written through; a file marked read-only stays; a container that fails
// never takes the old one's place.
TEST_P(ContainerPathTest, KeepsWhatIsNotTheContainersToReplace) {
    const PathCase& c = GetParam();
    // job.vps is the source and one of the folder entries counted at the end.
    WriteFileBytes(Path("job.vps"), "job");
    const std::string container = Path("out.zip");
    const std::string outside = Path("outside.txt");
    const std::string at = std::string(c.at);
    if (at == "link") {
        WriteFileBytes(outside, "outside");
        fs::create_symlink(outside, container);
    } else {
        WriteFileBytes(container, "older");
        // Neither the owner nor anyone else may write the file afterwards.
        if (at == "readOnly") fs::permissions(container, fs::perms::owner_read | fs::perms::group_read);
    }
    auto writer = vespren::CreateZipContainer(container.c_str());
    ASSERT_EQ(static_cast<bool>(writer), c.created);
    if (writer) {
        ASSERT_EQ(vespren::AddFileToZip(Path("job.vps").c_str(), *writer), 0);
        // The limit equals what has been written, so the close's first write fails.
        if (c.failWrites) FileCallSeam::failWritesAfter = FileCallSeam::bytesWritten;
        EXPECT_EQ(vespren::CloseZipContainer(std::move(writer)), c.failWrites ? 0x400 : 0);
    }
    // After a link is replaced, the file it pointed to keeps its bytes, and the path holds a new
    // zip starting with the local header signature.
    if (at == "link") {
        EXPECT_EQ(ReadFileBytes(outside), "outside");
        EXPECT_FALSE(fs::is_symlink(container));
        EXPECT_EQ(ReadFileBytes(container).substr(0, 4), std::string("PK\x03\x04", 4));
    } else {
        // A read-only file, or an older container whose replacement failed at close, keeps its
        // bytes.
        EXPECT_EQ(ReadFileBytes(container), "older");
    }
    // job.vps and out.zip remain, plus outside.txt in the link case: 3 entries or 2. A stray
    // temporary file would add one more.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), at == "link" ? 3 : 2)
        << "no temporary file stays";
}

INSTANTIATE_TEST_SUITE_P(Cases, ContainerPathTest,
                         ::testing::Values(PathCase{"ALinkIsReplacedNotFollowed", "link", false, true},
                                           PathCase{"AReadOnlyFileIsNotReplaced", "readOnly", false, false},
                                           PathCase{"AFailedContainerKeepsTheOlderOne", "older", true, true}),
                         [](const ::testing::TestParamInfo<PathCase>& info) { return info.param.name; });

// A 300-byte entry name, longer than one byte can count, must come back whole from the reader.
TEST_F(ZipWriterTest, LongNamesAreKeptWhole) {
    WriteFileBytes(Path("source.txt"), "long");
    const std::string name300(300, 'n');
    auto writer = vespren::CreateZipContainer(Path("out.zip").c_str());
    ASSERT_TRUE(writer);
    // AddZipEntry takes the entry name apart from the source path, so the name need not exist on
    // disk.
    ASSERT_EQ(vespren::AddZipEntry(*writer, name300, Path("source.txt").c_str()), 0);
    ASSERT_EQ(vespren::CloseZipContainer(std::move(writer)), 0);
    Reading reading;
    Read(Path("out.zip"), reading);
    ASSERT_EQ(reading.Entries().Size(), 1u);
    EXPECT_EQ(reading.Entries()[0]["name"].GetString(), name300);
}

// --- Limits without zip64 ------------------------------------------------------------

struct LimitCase {
    const char* name;
    uint64_t sourceSize;
    uint64_t offset;
    uint64_t entries;
    bool fits;
};
// Test names and messages show the case by its name.
void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class EntryLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(EntryLimits, RefusesWhatTheFieldsCannotHold) {
    const LimitCase& c = GetParam();
    // EntryFits accepts a size or an offset up to 0xFFFFFFFE and an entries value up to 65533. It
    // refuses 0xFFFFFFFF, anything past 32 bits, and entries of 65534 or more.
    EXPECT_EQ(vespren::EntryFits(c.sourceSize, c.offset, c.entries), c.fits);
}

// Each limit is tried at its largest accepted value and at the values above it.
INSTANTIATE_TEST_SUITE_P(
    Fields, EntryLimits,
    ::testing::Values(LimitCase{"Small", 100, 0, 0, true},
                      LimitCase{"LargestSize", 0xFFFFFFFEull, 0, 0, true},
                      LimitCase{"AllOnesSize", 0xFFFFFFFFull, 0, 0, false},
                      LimitCase{"FourGigabytes", 1ull << 32, 0, 0, false},
                      LimitCase{"FourGigabytesAndOne", (1ull << 32) + 1, 0, 0, false},
                      LimitCase{"LargestOffset", 1, 0xFFFFFFFEull, 0, true},
                      LimitCase{"AllOnesOffset", 1, 0xFFFFFFFFull, 0, false},
                      LimitCase{"OffsetPast32Bits", 1, 1ull << 33, 0, false},
                      LimitCase{"LastEntry", 1, 0, 65533, true},
                      LimitCase{"AllOnesCount", 1, 0, 65534, false},
                      LimitCase{"CountPast16Bits", 1, 0, 70000, false}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

// In these cases, the sum of the first two values must stay below 0xFFFFFFFF and the third below
// 65535. For example, 0xFFFFFF00 + 0xF0 = 0xFFFFFFF0 fits, while 0xFFFFFF00 + 0xFF = 0xFFFFFFFF
// does not.
TEST(DirectoryLimits, RefusesWhatTheEndRecordCannotHold) {
    EXPECT_TRUE(vespren::DirectoryFits(1000, 55, 1));
    EXPECT_TRUE(vespren::DirectoryFits(0xFFFFFF00ull, 0xF0, 65534));
    EXPECT_FALSE(vespren::DirectoryFits(0xFFFFFFFFull, 0, 0));
    EXPECT_FALSE(vespren::DirectoryFits(0xFFFFFF00ull, 0xFF, 1));
    EXPECT_FALSE(vespren::DirectoryFits(1ull << 32, 10, 1));
    EXPECT_FALSE(vespren::DirectoryFits(1000, 55, 65535));
}

// --- Names -----------------------------------------------------------------------------

struct NameCase {
    const char* name;
    std::string utf8;
    // 0 when the name converts; 0x10000 when it is refused, in which case entry stays empty.
    ZipResult result;
    std::string entry;  // code page 437 bytes
};
// Test names and messages show the case by its name.
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class EntryNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(EntryNames, ConvertOrRefuse) {
    const NameCase& c = GetParam();
    std::string entry;
    // MakeEntryName turns a UTF-8 name into code page 437 bytes, leaving entry untouched when it
    // refuses.
    EXPECT_EQ(vespren::MakeEntryName(c.utf8, &entry), c.result);
    EXPECT_EQ(entry, c.entry);
}

// Characters with no code page 437 byte, including those beyond plane zero, each become one
// underscore. Backslashes become slashes. The call refuses names longer than 517 bytes, empty
// names, invalid UTF-8, whole ".." steps and a leading backslash. Dots inside a name are kept.
INSTANTIATE_TEST_SUITE_P(
    Names, EntryNames,
    ::testing::Values(NameCase{"Plain", "job.vps", 0, "job.vps"},
                      NameCase{"Accented", "\xC3\xA9", 0, "\x82"},
                      NameCase{"OutsideCodePage", "a\xE2\x82\xAC" "b", 0, "a_b"},
                      NameCase{"BeyondPlaneZero", "\xF0\x9F\x98\x80.txt", 0, "_.txt"},
                      NameCase{"BackslashBecomesSlash", "a\\b.txt", 0, "a/b.txt"},
                      NameCase{"DotsInsideAName", "x..y", 0, "x..y"},
                      NameCase{"Longest", std::string(517, 'n'), 0, std::string(517, 'n')},
                      NameCase{"TooLong", std::string(518, 'n'), 0x10000, ""},
                      NameCase{"Empty", "", 0x10000, ""},
                      NameCase{"NotUtf8", "\xFF.txt", 0x10000, ""},
                      NameCase{"ParentThroughBackslash", "..\\x", 0x10000, ""},
                      NameCase{"ParentInside", "a\\..\\x", 0x10000, ""},
                      NameCase{"ParentAlone", "..", 0x10000, ""},
                      NameCase{"LeadingBackslash", "\\x", 0x10000, ""}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.name; });

struct SuffixCase {
    const char* name;
    const char* entry;
    bool stored;
};
// Test names and messages show the case by its name.
void PrintTo(const SuffixCase& c, std::ostream* os) { *os << c.name; }

class StoredNames : public ::testing::TestWithParam<SuffixCase> {};

TEST_P(StoredNames, StoreOnlyAlreadyCompressedFormats) {
    // Only the last suffix counts, with case ignored, and it must match a listed one exactly:
    // ".zip" alone is stored, but "a.zipx" and "a.zip.txt" are not.
    EXPECT_EQ(vespren::IsStoredName(GetParam().entry), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Suffixes, StoredNames,
    ::testing::Values(SuffixCase{"UpperZip", "Logo.ZIP", true}, SuffixCase{"Gz", "report.gz", true},
                      SuffixCase{"ShortZ", "x.Z", true}, SuffixCase{"LowerZ", "x.z", true},
                      SuffixCase{"Tgz", "a.TGZ", true}, SuffixCase{"Zoo", "a.zoo", true},
                      SuffixCase{"Arc", "a.arc", true}, SuffixCase{"Lzh", "a.lzh", true},
                      SuffixCase{"Arj", "a.arj", true}, SuffixCase{"OnlyDotFirst", ".zip", true},
                      SuffixCase{"Vps", "job.vps", false}, SuffixCase{"NoDot", "README", false},
                      SuffixCase{"ZipNotLast", "a.zip.txt", false}, SuffixCase{"NoDotZip", "zip", false},
                      SuffixCase{"Longer", "a.zipx", false}),
    [](const ::testing::TestParamInfo<SuffixCase>& info) { return info.param.name; });

// --- Times -------------------------------------------------------------------------------

struct DosCase {
    const char* name;
    time_t moment;
    uint16_t date;
    uint16_t time;
};
// Test names and messages show the case by its name.
void PrintTo(const DosCase& c, std::ostream* os) { *os << c.name; }

class DosTimes : public ::testing::TestWithParam<DosCase> {};

TEST_P(DosTimes, HoldTheLocalTimeOrTheNearestEnd) {
    // UTC0 makes local time equal UTC, so the expected values are plain UTC fields.
    ScopedTimeZone zone("UTC0");
    uint16_t date = 0, time = 0;
    // Moments before 1980 become 1980-01-01 00:00:00, and moments after 2107 become 2107-12-31
    // 23:59:58. Odd seconds round down, so 04:05:07 gives 04:05:06.
    vespren::FileTimeToDosTime(GetParam().moment, &date, &time);
    EXPECT_EQ(date, GetParam().date);
    EXPECT_EQ(time, GetParam().time);
}

INSTANTIATE_TEST_SUITE_P(
    Range, DosTimes,
    ::testing::Values(DosCase{"Before1980", Utc(1979, 12, 31, 23, 59, 59), DosDate(1980, 1, 1), 0},
                      DosCase{"First", Utc(1980, 1, 1, 0, 0, 0), DosDate(1980, 1, 1), 0},
                      DosCase{"OddSecond", Utc(2001, 2, 3, 4, 5, 7), DosDate(2001, 2, 3), DosTime(4, 5, 6)},
                      DosCase{"Last", Utc(2107, 12, 31, 23, 59, 58), DosDate(2107, 12, 31), DosTime(23, 59, 58)},
                      DosCase{"After2107", Utc(2108, 1, 1, 0, 0, 0), DosDate(2107, 12, 31), DosTime(23, 59, 58)}),
    [](const ::testing::TestParamInfo<DosCase>& info) { return info.param.name; });

// Times in range pass through. Later ones move to 2037-12-31 and earlier ones to 1970-01-01, each
// keeping its time of day. For example, 2099-07-01 18:00:00 becomes 2037-12-31 18:00:00, and
// 1901-03-01 06:07:08 becomes 1970-01-01 06:07:08.
TEST(UnixTimes, ClampKeepsTheLocalTimeOfDay) {
    ScopedTimeZone zone("UTC0");
    EXPECT_EQ(vespren::FileTimeToUnixTime(Utc(2020, 5, 5, 5, 5, 5)), Utc(2020, 5, 5, 5, 5, 5));
    EXPECT_EQ(vespren::FileTimeToUnixTime(Utc(2038, 1, 1, 0, 0, 1)), Utc(2037, 12, 31, 0, 0, 1));
    EXPECT_EQ(vespren::FileTimeToUnixTime(Utc(2099, 7, 1, 18, 0, 0)), Utc(2037, 12, 31, 18, 0, 0));
    EXPECT_EQ(vespren::FileTimeToUnixTime(Utc(1969, 12, 31, 23, 0, 0)), Utc(1970, 1, 1, 23, 0, 0));
    EXPECT_EQ(vespren::FileTimeToUnixTime(Utc(1901, 3, 1, 6, 7, 8)), Utc(1970, 1, 1, 6, 7, 8));
}

}  // namespace
