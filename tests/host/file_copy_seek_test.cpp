// FileUtils::CopyFileW and the file streams' position operation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/file_ops.h"
#include "host/file_utils.h"
#include "host/pm_unknown.h"
#include "host/stream_util.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using host::FileUtils;
using host::IDFile;
using host::IPMStream;

// Reads the whole file in binary mode, so the bytes come back exactly as written.
std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// "new bytes" is shorter than the 24-byte text already in "b", so an exact match shows the copy
// truncates the target rather than writing over its start. The second copy shows that an absent
// target "c" is created.
TEST(CopyFileTest, CopiesAndReplaces) {
    vdptest::TempFolder folder;
    std::ofstream(folder / "a") << "new bytes";
    std::ofstream(folder / "b") << "an older and longer text";
    EXPECT_TRUE(FileUtils::CopyFileW(IDFile(folder / "a"), IDFile(folder / "b")));
    EXPECT_EQ(ReadText(folder / "b"), "new bytes");
    EXPECT_TRUE(FileUtils::CopyFileW(IDFile(folder / "a"), IDFile(folder / "c")));
    EXPECT_EQ(ReadText(folder / "c"), "new bytes");
}

TEST(CopyFileTest, FailuresLeaveNoTargetAndNeverHarmTheSource) {
    vdptest::TempFolder folder;
    EXPECT_FALSE(FileUtils::CopyFileW(IDFile(folder / "missing"), IDFile(folder / "t")));
    EXPECT_FALSE(fs::exists(folder / "t"));
    std::ofstream(folder / "a") << "keep";
    // Copying a file onto itself must fail before anything is written, or "keep" would be lost.
    EXPECT_FALSE(FileUtils::CopyFileW(IDFile(folder / "a"), IDFile(folder / "a")));
    EXPECT_EQ(ReadText(folder / "a"), "keep");
    EXPECT_FALSE(FileUtils::CopyFileW(IDFile(folder / "a"), IDFile(folder / "no/such/folder/t")));
    // The fault makes the Copy operation on this source fail. Clear runs before the next check so
    // that the fault applies to this one copy only.
    host::FileOpsFaults::Fail(host::FileOpsFaults::Op::Copy, folder / "a");
    EXPECT_FALSE(FileUtils::CopyFileW(IDFile(folder / "a"), IDFile(folder / "t")));
    host::FileOpsFaults::Clear();
    // None of the failed copies above may leave a target behind, not even a partial one.
    EXPECT_FALSE(fs::exists(folder / "t"));
}

TEST(StreamSeekTest, TheEndGivesTheSizeAndTheStartReadsAgain) {
    vdptest::TempFolder folder;
    std::ofstream(folder / "f") << "0123456789";
    host::InterfacePtr<IPMStream> in(host::StreamUtil::CreateFileStreamRead(IDFile(folder / "f")));
    ASSERT_TRUE(in);
    // Seek returns the new position counted from the start, so offset 0 from the end gives the
    // size, 10.
    EXPECT_EQ(in->Seek(0, IPMStream::SeekFrom::kEnd), 10);
    EXPECT_EQ(in->Seek(0, IPMStream::SeekFrom::kStart), 0);
    uint8_t bytes[4] = {};
    EXPECT_EQ(in->XferByte(bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, bytes + 4), "0123");
    // Two bytes back from the end is position 8. A 4-byte read then gets only "89", and XferByte
    // returns that count of 2.
    EXPECT_EQ(in->Seek(-2, IPMStream::SeekFrom::kEnd), 8);
    EXPECT_EQ(in->XferByte(bytes, 4), 2);
    in->Close();
    EXPECT_EQ(in->Seek(0, IPMStream::SeekFrom::kStart), -1) << "a closed stream has no position";
}

TEST(StreamSeekTest, AWritingStreamWritesWhereItStands) {
    vdptest::TempFolder folder;
    host::InterfacePtr<IPMStream> out(host::StreamUtil::CreateFileStreamWrite(IDFile(folder / "f")));
    ASSERT_TRUE(out);
    uint8_t text[] = {'a', 'b', 'c'};
    out->XferByte(text, 3);
    // Seeking back to 0 and writing one byte overwrites 'a' in place, so "abc" becomes "xbc"
    // rather than being truncated or appended to.
    EXPECT_EQ(out->Seek(0, IPMStream::SeekFrom::kStart), 0);
    uint8_t x = 'x';
    out->XferByte(&x, 1);
    out->Close();
    EXPECT_TRUE(out->IsGood());
    EXPECT_EQ(ReadText(folder / "f"), "xbc");
}

}  // namespace
