// Sizes of 2 GiB and more, and the replaceable close and open of the file layer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "common/file_layer.h"
#include "support/temp_folder.h"

namespace {

// truncate extends the file sparsely to 2^32 + 7 bytes, so nothing is written. The 64-bit size
// must be exact, while the 32-bit call refuses with kFileSizeFailed instead of truncating, and a
// call given an earlier failure returns that code unchanged.
TEST(FileLayerSizeTest, SizesFilesPast4GiBIn64Bits) {
    vdptest::TempFolder folder;
    const std::string path = folder / "sparse.bin";
    constexpr int64_t kBytes = (int64_t{1} << 32) + 7;
    ASSERT_EQ(FileCreate(path.c_str(), kTextFileCreator, kTextFileType, nullptr, kFileOk), kFileOk);
    ASSERT_EQ(::truncate(path.c_str(), kBytes), 0);
    int16_t descriptor = -1;
    ASSERT_EQ(FileOpen(path.c_str(), kOpenReadOnly, &descriptor, nullptr, kFileOk), kFileOk);
    int64_t size = 0;
    EXPECT_EQ(FileGetSize64(descriptor, &size, nullptr, kFileOk), kFileOk);
    EXPECT_EQ(size, kBytes);
    int32_t size32 = 0;
    EXPECT_EQ(FileGetSize(descriptor, &size32, nullptr, kFileOk), kFileSizeFailed) << "beyond the 32-bit size";
    EXPECT_EQ(FileGetSize64(descriptor, &size, nullptr, kFileReadFailed), kFileReadFailed) << "chained";
    EXPECT_EQ(FileClose(descriptor), 0);
}

// Closes the real descriptor before reporting EIO, so the layer sees a failure and yet the file is
// not left open.
int FailingClose(int descriptor) {
    ::close(descriptor);
    errno = EIO;
    return -1;
}

// Refuses every open with EACCES, whatever the path, flags or mode.
int FailingOpen(const char*, int, mode_t) {
    errno = EACCES;
    return -1;
}

TEST(FileLayerSeamTest, CloseAndOpenGoThroughTheRuntime) {
    vdptest::TempFolder folder;
    const std::string path = folder / "file.txt";
    ASSERT_EQ(FileCreate(path.c_str(), kTextFileCreator, kTextFileType, nullptr, kFileOk), kFileOk);
    int16_t descriptor = -1;
    ASSERT_EQ(FileOpen(path.c_str(), kOpenReadWrite, &descriptor, nullptr, kFileOk), kFileOk);
    // Read and write stay real; only close and open are replaced, and FileCreate failing as well
    // shows that it opens through the runtime too.
    const FileRuntime failing{::read, ::write, FailingClose, FailingOpen};
    SetFileRuntime(&failing);
    EXPECT_NE(FileClose(descriptor), 0);
    int16_t osError = 0;
    EXPECT_EQ(FileOpen(path.c_str(), kOpenReadOnly, &descriptor, &osError, kFileOk), kFileOpenFailed);
    EXPECT_EQ(osError, EACCES);
    EXPECT_EQ(FileCreate((folder / "new.txt").c_str(), kTextFileCreator, kTextFileType, nullptr, kFileOk),
              kFileCreateFailed);
    // Passing nullptr puts back the default runtime, after which the same file opens and closes
    // normally.
    SetFileRuntime(nullptr);
    EXPECT_EQ(FileOpen(path.c_str(), kOpenReadOnly, &descriptor, nullptr, kFileOk), kFileOk);
    EXPECT_EQ(FileClose(descriptor), 0);
}

}  // namespace
