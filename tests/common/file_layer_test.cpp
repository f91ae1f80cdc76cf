// The chained and unchained file operations: result codes, OS errors, the
// 65,534-byte pieces, paths that are not UTF-8, and descriptor 0.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/file_layer.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Reads the file directly rather than through the layer, so a check cannot be hidden by a fault in
// the layer's own read.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Records the size of every read and write the layer asks the runtime for;
// a write can be made to come up one byte short.
struct PieceRecorder {
    // Static so that the plain function pointers stored in a FileRuntime can reach them; SetUp
    // clears them because they outlive each test.
    static inline std::vector<size_t> reads;
    static inline std::vector<size_t> writes;
    static inline bool shortWrites = false;
    static ssize_t Read(int fd, void* buffer, size_t count) {
        reads.push_back(count);
        return ::read(fd, buffer, count);
    }
    static ssize_t Write(int fd, const void* bytes, size_t count) {
        writes.push_back(count);
        // When shortWrites is set, one byte fewer than asked is handed to the system, so every
        // piece comes back short.
        return ::write(fd, bytes, shortWrites ? count - 1 : count);
    }
};

class FileLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        PieceRecorder::reads.clear();
        PieceRecorder::writes.clear();
        PieceRecorder::shortWrites = false;
        // Static because the layer keeps only the pointer, which must stay valid after SetUp
        // returns.
        static const FileRuntime recorder{PieceRecorder::Read, PieceRecorder::Write};
        SetFileRuntime(&recorder);
    }
    // Restores the default runtime so the recorder does not leak into tests outside this fixture.
    void TearDown() override { SetFileRuntime(nullptr); }

    std::string Path(const std::string& name) const { return folder_ / name; }

    vdptest::TempFolder folder_;
};

// Every call is given a nonzero earlier result: it must return that code as it is and touch no
// output, file or runtime, so 55, 99, 10 and 77 survive and the recorder stays empty.
TEST_F(FileLayerTest, ChainedOperationsPassAnEarlierFailureOnUntouched) {
    const std::string path = Path("untouched");
    int16_t osError = 77;
    int16_t descriptor = 55;
    int32_t count = 10;
    int32_t size = 99;
    char buffer[10] = {};
    EXPECT_EQ(FileCreate(path.c_str(), kTextFileCreator, kTextFileType, &osError, -5), -5);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(FileOpen(path.c_str(), kOpenReadWrite, &descriptor, &osError, -2), -2);
    EXPECT_EQ(descriptor, 55);
    EXPECT_EQ(FileGetSize(descriptor, &size, &osError, -11), -11);
    EXPECT_EQ(size, 99);
    EXPECT_EQ(FileSetPosition(descriptor, kSeekFromStart, 0, &osError, -3), -3);
    EXPECT_EQ(FileRead(descriptor, buffer, &count, &osError, -8), -8);
    EXPECT_EQ(FileWrite(descriptor, buffer, &count, &osError, -6), -6);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(osError, 77);
    EXPECT_TRUE(PieceRecorder::reads.empty());
    EXPECT_TRUE(PieceRecorder::writes.empty());
}

// A new file has length 0 and osError 0; a second create of the same path fails with EEXIST and
// leaves "kept" in place, a missing parent folder gives ENOENT, and a null path is a no-op that
// returns kFileOk.
TEST_F(FileLayerTest, CreateIsExclusive) {
    const std::string path = Path("job.vps");
    int16_t osError = -99;
    EXPECT_EQ(FileCreate(path.c_str(), kTextFileCreator, kTextFileType, &osError, kFileOk), kFileOk);
    EXPECT_EQ(osError, 0);
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(fs::file_size(path), 0u);

    WriteAll(path, "kept");
    EXPECT_EQ(FileCreate(path.c_str(), kTextFileCreator, kTextFileType, &osError, kFileOk), kFileCreateFailed);
    EXPECT_EQ(osError, EEXIST);
    EXPECT_EQ(ReadAll(path), "kept");

    EXPECT_EQ(FileCreate(Path("missing/x").c_str(), 0, 0, &osError, kFileOk), kFileCreateFailed);
    EXPECT_EQ(osError, ENOENT);
    EXPECT_EQ(FileCreate(nullptr, 0, 0, &osError, kFileOk), kFileOk);
}

// kOpenReadWriteToo behaves like kOpenReadWrite, and the unknown values 7 and -1 fall back to
// read-only; each case reads one byte, then rewinds and writes "0", expecting EBADF for whichever
// direction the mode forbids.
TEST_F(FileLayerTest, OpenPermissions) {
    const std::string path = Path("data.bin");
    WriteAll(path, "0123456789");
    const struct {
        int16_t permission;
        bool canRead, canWrite;
    } cases[] = {
        {kOpenReadWrite, true, true}, {kOpenReadOnly, true, false},     {kOpenWriteOnly, false, true},
        {kOpenReadWriteToo, true, true}, {7, true, false}, {-1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.permission);
        FileDescriptor fd;
        int16_t osError = -99;
        ASSERT_EQ(FileOpen(path.c_str(), c.permission, fd.Out(), &osError, kFileOk), kFileOk);
        EXPECT_EQ(osError, 0);
        EXPECT_GE(fd.get(), 0);
        char byte = 0;
        int32_t count = 1;
        EXPECT_EQ(FileRead(fd.get(), &byte, &count, &osError, kFileOk) == kFileOk, c.canRead);
        if (!c.canRead) {
            EXPECT_EQ(osError, EBADF);
        }
        count = 1;
        ASSERT_EQ(FileSetPosition(fd.get(), kSeekFromStart, 0, &osError, kFileOk), kFileOk);
        EXPECT_EQ(FileWrite(fd.get(), "0", &count, &osError, kFileOk) == kFileOk, c.canWrite);
        if (!c.canWrite) {
            EXPECT_EQ(osError, EBADF);
            EXPECT_EQ(count, 0);
        }
    }
    EXPECT_EQ(ReadAll(path), "0123456789");  // only a "0" over the "0" was ever written
}

// A failed open sets the descriptor to -1 and does not create the file; a null path or a null
// descriptor pointer returns kFileOk and leaves the descriptor as it was.
TEST_F(FileLayerTest, OpenFailuresAndNullArguments) {
    int16_t descriptor = 55;
    int16_t osError = 0;
    EXPECT_EQ(FileOpen(Path("missing").c_str(), kOpenReadOnly, &descriptor, &osError, kFileOk), kFileOpenFailed);
    EXPECT_EQ(descriptor, -1);
    EXPECT_EQ(osError, ENOENT);
    EXPECT_FALSE(fs::exists(Path("missing")));  // nothing created

    descriptor = 55;
    EXPECT_EQ(FileOpen(nullptr, kOpenReadOnly, &descriptor, &osError, kFileOk), kFileOk);
    EXPECT_EQ(descriptor, 55);
    EXPECT_EQ(FileOpen(Path("missing").c_str(), kOpenReadOnly, nullptr, &osError, kFileOk), kFileOk);
}

// A path that is not UTF-8 fails with each operation's own code and EILSEQ,
// never with an exception.
TEST_F(FileLayerTest, PathsThatAreNotUtf8Fail) {
    const std::string bad = Path("bad\xFFname");
    int16_t osError = 0;
    int16_t descriptor = 5;
    EXPECT_EQ(FileCreate(bad.c_str(), 0, 0, &osError, kFileOk), kFileCreateFailed);
    EXPECT_EQ(osError, EILSEQ);
    osError = 0;
    EXPECT_EQ(FileOpen(bad.c_str(), kOpenReadOnly, &descriptor, &osError, kFileOk), kFileOpenFailed);
    EXPECT_EQ(osError, EILSEQ);
    EXPECT_EQ(descriptor, -1);
    osError = 0;
    EXPECT_EQ(FileDelete(bad.c_str(), &osError), kFileDeleteFailed);
    EXPECT_EQ(osError, EILSEQ);
}

// Names with characters beyond U+FFFF are legal file names.
TEST_F(FileLayerTest, SupplementaryCharactersInNames) {
    const std::string path = Path("job \xF0\x9F\x93\x84.vps");
    int16_t osError = -1;
    EXPECT_EQ(FileCreate(path.c_str(), kTextFileCreator, kTextFileType, &osError, kFileOk), kFileOk);
    FileDescriptor fd;
    EXPECT_EQ(FileOpen(path.c_str(), kOpenReadWrite, fd.Out(), &osError, kFileOk), kFileOk);
    EXPECT_EQ(FileDelete(path.c_str(), &osError), kFileOk);
    EXPECT_EQ(osError, 0);
}

// 200000 bytes split as 65534 + 65534 + 65534 + 3398; the pattern i * 7 makes a misplaced piece
// show up, and the read-back buffer starts as 'x' so bytes that are never read cannot pass.
TEST_F(FileLayerTest, ReadsAndWritesGoInPiecesOf65534) {
    const std::string path = Path("big.bin");
    std::string bytes(200'000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    const std::vector<size_t> pieces = {65'534, 65'534, 65'534, 3'398};
    int16_t osError = -99;
    {
        ASSERT_EQ(FileCreate(path.c_str(), 0, 0, &osError, kFileOk), kFileOk);
        FileDescriptor fd;
        int32_t count = 200'000;
        FileResultCode r = FileOpen(path.c_str(), kOpenWriteOnly, fd.Out(), &osError, kFileOk);
        // The open's result is fed into the write, so the write runs only if the open succeeded.
        r = FileWrite(fd.get(), bytes.data(), &count, &osError, r);
        EXPECT_EQ(r, kFileOk);
        EXPECT_EQ(count, 200'000);
        EXPECT_EQ(osError, 0);
        EXPECT_EQ(PieceRecorder::writes, pieces);
    }
    ASSERT_EQ(ReadAll(path), bytes);
    FileDescriptor fd;
    std::string back(200'000, 'x');
    int32_t count = 200'000;
    FileResultCode r = FileOpen(path.c_str(), kOpenReadOnly, fd.Out(), &osError, kFileOk);
    r = FileRead(fd.get(), back.data(), &count, &osError, r);
    EXPECT_EQ(r, kFileOk);
    EXPECT_EQ(count, 200'000);
    EXPECT_EQ(osError, 0);
    EXPECT_EQ(PieceRecorder::reads, pieces);
    EXPECT_EQ(back, bytes);
}

// Asking for 100 of 60 bytes still gives kFileOk: count becomes 60 and the shortfall is reported
// only through kOsErrorEndOfFile.
TEST_F(FileLayerTest, ReadPastTheEndIsNoFailure) {
    const std::string path = Path("sixty");
    WriteAll(path, std::string(60, 's'));
    FileDescriptor fd;
    int16_t osError = 0;
    ASSERT_EQ(FileOpen(path.c_str(), kOpenReadOnly, fd.Out(), &osError, kFileOk), kFileOk);
    char buffer[100];
    int32_t count = 100;
    EXPECT_EQ(FileRead(fd.get(), buffer, &count, &osError, kFileOk), kFileOk);
    EXPECT_EQ(count, 60);
    EXPECT_EQ(osError, kOsErrorEndOfFile);
}

// With shortWrites on, the single 10-byte piece writes 9 bytes; the write fails, count stays 0
// because only whole pieces are counted, and osError is 0 because the system call itself did not
// fail.
TEST_F(FileLayerTest, ShortWriteFailsAndCountsOnlyFullPieces) {
    const std::string path = Path("short");
    int16_t osError = -99;
    FileDescriptor fd;
    ASSERT_EQ(FileCreate(path.c_str(), 0, 0, &osError, kFileOk), kFileOk);
    ASSERT_EQ(FileOpen(path.c_str(), kOpenWriteOnly, fd.Out(), &osError, kFileOk), kFileOk);
    PieceRecorder::shortWrites = true;
    const std::string bytes(10, 'w');
    int32_t count = 10;
    EXPECT_EQ(FileWrite(fd.get(), bytes.data(), &count, &osError, kFileOk), kFileWriteFailed);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(osError, 0);
}

// Getting the size must leave the position at 3, so the next read still yields 'd'; a null size
// pointer is accepted, and descriptor -1 gives kFileSizeFailed, size -1 and EBADF.
TEST_F(FileLayerTest, SizeKeepsThePosition) {
    const std::string path = Path("sized");
    WriteAll(path, "abcdefghij");
    FileDescriptor fd;
    int16_t osError = -99;
    ASSERT_EQ(FileOpen(path.c_str(), kOpenReadOnly, fd.Out(), &osError, kFileOk), kFileOk);
    ASSERT_EQ(FileSetPosition(fd.get(), kSeekFromStart, 3, &osError, kFileOk), kFileOk);
    int32_t size = 0;
    EXPECT_EQ(FileGetSize(fd.get(), &size, &osError, kFileOk), kFileOk);
    EXPECT_EQ(size, 10);
    char c = 0;
    int32_t count = 1;
    ASSERT_EQ(FileRead(fd.get(), &c, &count, &osError, kFileOk), kFileOk);
    EXPECT_EQ(c, 'd');
    EXPECT_EQ(FileGetSize(fd.get(), nullptr, &osError, kFileOk), kFileOk);

    EXPECT_EQ(FileGetSize(-1, &size, &osError, kFileOk), kFileSizeFailed);
    EXPECT_EQ(size, -1);
    EXPECT_EQ(osError, EBADF);
}

TEST_F(FileLayerTest, SeekModes) {
    const std::string path = Path("seek");
    WriteAll(path, "abcdefghij");
    FileDescriptor fd;
    int16_t osError = 0;
    ASSERT_EQ(FileOpen(path.c_str(), kOpenReadOnly, fd.Out(), &osError, kFileOk), kFileOk);
    const struct {
        int16_t mode;
        int32_t offset;
        FileResultCode result;
        char next;  // the byte read afterwards
    } cases[] = {
        {kSeekFromStart, 2, kFileOk, 'c'},      {kSeekFromStartToo, 5, kFileOk, 'f'},
        {kSeekFromCurrent, 1, kFileOk, 'h'},    // after reading 'f' the position is 6
        {kSeekFromEnd, -1, kFileOk, 'j'},       {4, 0, kFileSeekFailed, 0},
        {kSeekFromStart, -5, kFileSeekFailed, 0},
    };
    // The cases share one descriptor, so each position builds on the last: reading 'f' leaves it
    // at 6, and from-current +1 reads 'h' at 7. Mode 4 fails with osError 0, while a negative
    // absolute offset fails with EINVAL.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.offset);
        EXPECT_EQ(FileSetPosition(fd.get(), c.mode, c.offset, &osError, kFileOk), c.result);
        if (c.result != kFileOk) {
            EXPECT_EQ(osError, c.mode == 4 ? 0 : EINVAL);
            continue;
        }
        char byte = 0;
        int32_t count = 1;
        ASSERT_EQ(FileRead(fd.get(), &byte, &count, &osError, kFileOk), kFileOk);
        EXPECT_EQ(byte, c.next);
    }
}

// Both deletes, a user's file's and a work file's, answer alike but for the read-only mark.
TEST_F(FileLayerTest, DeleteReportsAMissingFileAsOsError2) {
    using Delete = FileResultCode (*)(const char*, int16_t*);
    // Both delete functions run the same checks: a missing file gives kFileOk with
    // kOsErrorFileNotFound, a null path gives kFileOk with 0, and a folder is refused with EISDIR
    // and left in place.
    for (const Delete remove : {&FileDelete, &FileDeleteWorkFile}) {
        SCOPED_TRACE(remove == &FileDelete ? "FileDelete" : "FileDeleteWorkFile");
        const std::string path = Path("gone");
        WriteAll(path, "x");
        int16_t osError = -99;
        EXPECT_EQ(remove(path.c_str(), &osError), kFileOk);
        EXPECT_EQ(osError, 0);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_EQ(remove(path.c_str(), &osError), kFileOk);
        EXPECT_EQ(osError, kOsErrorFileNotFound);
        EXPECT_EQ(remove(nullptr, &osError), kFileOk);
        EXPECT_EQ(osError, 0);

        fs::create_directory(Path("folder"));
        EXPECT_EQ(remove(Path("folder").c_str(), &osError), kFileDeleteFailed);
        EXPECT_EQ(osError, EISDIR);
        EXPECT_TRUE(fs::exists(Path("folder")));
    }
}

// As on the desktop platform, a file's own read-only mark protects it even
// where the folder allows deleting (and even for a process run as root).
TEST_F(FileLayerTest, DeleteRefusesAReadOnlyFile) {
    const std::string path = Path("protected");
    WriteAll(path, "keep");
    // Only the write bits are cleared, so the file stays readable and ReadAll can confirm it is
    // unchanged.
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    int16_t osError = 0;
    EXPECT_EQ(FileDelete(path.c_str(), &osError), kFileDeleteFailed);
    EXPECT_EQ(osError, EACCES);
    EXPECT_EQ(ReadAll(path), "keep");

    // A link is judged as an entry of its own: it goes, its target stays.
    const std::string link = Path("link");
    fs::create_symlink(path, link);
    EXPECT_EQ(FileDelete(link.c_str(), &osError), kFileOk);
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(link)));
    EXPECT_EQ(ReadAll(path), "keep");

    // A work file of the process's own is removed whatever its mark.
    EXPECT_EQ(FileDeleteWorkFile(path.c_str(), &osError), kFileOk);
    EXPECT_EQ(osError, 0);
    EXPECT_FALSE(fs::exists(path));
}

// A print service or RIP under another account reads what the driver writes:
// only the umask narrows a new file's permissions.
TEST_F(FileLayerTest, CreateLeavesPermissionsToTheUmask) {
    // The layer asks for mode 0666: under umask 022 that yields rw-r--r-- (0644), and under umask
    // 0 the full 0666. The saved mask is put back so later tests create files as before.
    const mode_t saved = ::umask(022);
    int16_t osError = 0;
    EXPECT_EQ(FileCreate(Path("shared.vps").c_str(), kTextFileCreator, kTextFileType, &osError, kFileOk), kFileOk);
    ::umask(0);
    EXPECT_EQ(FileCreate(Path("open.vps").c_str(), kTextFileCreator, kTextFileType, &osError, kFileOk), kFileOk);
    ::umask(saved);
    EXPECT_EQ(fs::status(Path("shared.vps")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EQ(fs::status(Path("open.vps")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                  fs::perms::others_read | fs::perms::others_write);
}

// The runtime may hand out descriptor 0; closing must not skip it.
TEST_F(FileLayerTest, CloseClosesDescriptorZero) {
    const std::string path = Path("zero");
    WriteAll(path, "z");
    // Stdin is saved and the test file is moved onto descriptor 0, so FileClose(0) can be seen
    // closing it; fcntl then fails on 0, and stdin is restored before FileClose(-1) is checked to
    // return 0.
    const int savedStdin = ::dup(0);
    ASSERT_GE(savedStdin, 0);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::dup2(fd, 0), 0);
    ::close(fd);

    EXPECT_EQ(FileClose(0), 0);
    EXPECT_EQ(::fcntl(0, F_GETFD), -1);  // no longer open

    ASSERT_EQ(::dup2(savedStdin, 0), 0);
    ::close(savedStdin);
    EXPECT_EQ(FileClose(-1), 0);
}

TEST_F(FileLayerTest, DirectorySeparator) {
    EXPECT_EQ(DirectorySeparator(), '/');
    EXPECT_STREQ(DirectorySeparatorString(), "/");
}

}  // namespace
