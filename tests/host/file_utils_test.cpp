// The host's file helpers and file streams.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/file_utils.h"
#include "host/pm_unknown.h"
#include "host/stream_util.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;
using host::FileUtils;
using host::IDFile;

// Without a running TestHost, GetAppFolder replaces the stale path with an empty one and the
// roaming folder is refused. With a host, both follow the host's folders, and a non-empty name is
// added as a subfolder.
TEST(FileUtilsTest, FoldersOfTheRunningHost) {
    IDFile folder("stale");
    FileUtils::GetAppFolder(&folder);
    EXPECT_EQ(folder.GetPath(), "");  // no host runs
    EXPECT_FALSE(FileUtils::GetAppRoamingDataFolder(&folder, host::PMString("")));

    vdptest::TestHost h({.plugIns = {}});
    FileUtils::GetAppFolder(&folder);
    EXPECT_EQ(folder.GetPath(), h.AppFolder());
    EXPECT_TRUE(FileUtils::GetAppRoamingDataFolder(&folder, host::PMString("")));
    EXPECT_EQ(folder.GetPath(), h.RoamingFolder());
    EXPECT_TRUE(FileUtils::GetAppRoamingDataFolder(&folder, host::PMString("Corvane")));
    EXPECT_EQ(folder.GetPath(), h.RoamingFolder() + "/Corvane");
}

// The folder is everything before the last '/', except that a file at the root keeps "/" and a
// bare name has an empty folder. The extension comes only from the name, after its last dot:
// "dir.v2" adds none, "archive.tar.gz" gives "gz" with base "archive.tar", and a leading dot as in
// ".profile" starts no extension.
TEST(FileUtilsTest, PathParts) {
    const struct {
        const char* path;
        const char* folder;
        const char* name;
        const char* base;
        const char* extension;
    } cases[] = {
        {"/jobs/run/a.vps", "/jobs/run", "a.vps", "a", "vps"},
        {"/jobs/dir.v2/readme", "/jobs/dir.v2", "readme", "readme", ""},
        {"/archive.tar.gz", "/", "archive.tar.gz", "archive.tar", "gz"},
        {"bare", "", "bare", "bare", ""},
        {"/home/.profile", "/home", ".profile", ".profile", ""},
    };
    for (const auto& c : cases) {
        // Labels every failure with the row's path, since all rows share the same checks.
        SCOPED_TRACE(c.path);
        const IDFile file(c.path);
        IDFile folder;
        FileUtils::GetPathOnly(file, &folder);
        EXPECT_EQ(folder.GetPath(), c.folder);
        EXPECT_EQ(FileUtils::GetFileName(file).GetUTF8String(), c.name);
        EXPECT_EQ(FileUtils::GetBaseFileName(file).GetUTF8String(), c.base);
        EXPECT_EQ(FileUtils::GetExtension(file).GetUTF8String(), c.extension);
    }
}

TEST(FileUtilsTest, JoinsAndConversions) {
    const struct {
        const char* path;
        const char* name;
        const char* joined;
    } cases[] = {{"/a", "b", "/a/b"}, {"/a/", "b", "/a/b"}, {"", "b", "b"}};
    for (const auto& c : cases) {
        IDFile file(c.path);
        FileUtils::AppendPath(&file, host::PMString(c.name));
        EXPECT_EQ(file.GetPath(), c.joined);
    }
    EXPECT_EQ(FileUtils::GetDirectorySeperator().GetUTF8String(), "/");
    // The text holds two accented letters and one character beyond U+FFFF, a surrogate pair in
    // UTF-16. The expected path is their UTF-8 encoding: two bytes per accent and four for the
    // last character.
    const host::PMString text(u"/d\u00E9j\u00E0/\U0001F600.txt");
    EXPECT_EQ(FileUtils::PMStringToIDFile(text).GetPath(), "/d\xC3\xA9j\xC3\xA0/\xF0\x9F\x98\x80.txt");
    // Both round trips must give back the same text, so no conversion drops or splits the
    // four-byte character.
    EXPECT_EQ(FileUtils::IDFileToPMString(FileUtils::PMStringToSysFile(text)), text);
    EXPECT_EQ(FileUtils::SysFileToPMString(FileUtils::PMStringToIDFile(text)), text);
}

TEST(FileUtilsTest, FoldersAreCreatedAndFound) {
    vdptest::TempFolder temp;
    const IDFile deep(temp / "a/b/c");
    // With false, missing parents are not made, so a folder three levels down fails. The default
    // creates the whole chain, and a repeat call on an existing folder still succeeds.
    EXPECT_FALSE(FileUtils::CreateFolderIfNeeded(deep, false));  // parents missing
    EXPECT_TRUE(FileUtils::CreateFolderIfNeeded(deep));
    EXPECT_TRUE(FileUtils::CreateFolderIfNeeded(deep));  // already there
    EXPECT_TRUE(FileUtils::IsDirectory(deep));
    EXPECT_TRUE(FileUtils::DoesFileExist(deep));

    std::ofstream(temp / "file") << "x";
    EXPECT_TRUE(FileUtils::DoesFileExist(IDFile(temp / "file")));
    EXPECT_FALSE(FileUtils::IsDirectory(IDFile(temp / "file")));
    // A regular file already at the path makes folder creation fail instead of counting as an
    // existing folder.
    EXPECT_FALSE(FileUtils::CreateFolderIfNeeded(IDFile(temp / "file")));
    EXPECT_FALSE(FileUtils::DoesFileExist(IDFile(temp / "missing")));
    // An empty IDFile never counts as existing.
    EXPECT_FALSE(FileUtils::DoesFileExist(IDFile()));
}

TEST(StreamUtilTest, WriteThenReadTheSameBytes) {
    vdptest::TempFolder temp;
    const IDFile file(temp / "record.prf");
    std::vector<uint8_t> bytes(1000);
    // i * 13 wraps modulo 256 in the cast, so i = 20 gives 260, stored as 4. The varied bytes make
    // a dropped or reordered byte show up.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 13);
    {
        host::InterfacePtr<host::IPMStream> out(host::StreamUtil::CreateFileStreamWrite(file));
        ASSERT_TRUE(out);
        EXPECT_TRUE(out->IsWriting());
        EXPECT_EQ(out->XferByte(bytes.data(), 1000), 1000);
        int32_t value = -2;
        out->XferInt32(value);
        out->Close();
        EXPECT_TRUE(out->IsGood());
    }
    // The 1000 bytes plus the 4-byte int32 make 1004.
    EXPECT_EQ(fs::file_size(temp / "record.prf"), 1004u);
    host::InterfacePtr<host::IPMStream> in(host::StreamUtil::CreateFileStreamRead(file));
    ASSERT_TRUE(in);
    EXPECT_TRUE(in->IsReading());
    // A freshly opened read stream has the whole file remaining.
    EXPECT_EQ(in->BytesRemaining(), 1004);
    std::vector<uint8_t> back(1000);
    EXPECT_EQ(in->XferByte(back.data(), 1000), 1000);
    EXPECT_EQ(back, bytes);
    int32_t value = 0;
    in->XferInt32(value);
    EXPECT_EQ(value, -2);
    EXPECT_TRUE(in->IsGood());
    uint8_t more[8];
    // A read past the end moves nothing and clears IsGood, although the int32 read just before
    // left it good.
    EXPECT_EQ(in->XferByte(more, 8), 0);  // past the end
    EXPECT_FALSE(in->IsGood());
}

TEST(StreamUtilTest, WritingReplacesWhatTheFileHeld) {
    vdptest::TempFolder temp;
    std::ofstream(temp / "old") << std::string(500, 'o');
    host::InterfacePtr<host::IPMStream> out(host::StreamUtil::CreateFileStreamWrite(IDFile(temp / "old")));
    ASSERT_TRUE(out);
    uint8_t bytes[3] = {1, 2, 3};
    out->XferByte(bytes, 3);
    out->Close();
    // Three bytes written over a 500-byte file leave a 3-byte file, so opening for writing
    // truncates.
    EXPECT_EQ(fs::file_size(temp / "old"), 3u);
}

TEST(StreamUtilTest, NoStreamWithoutAFile) {
    vdptest::TempFolder temp;
    EXPECT_EQ(host::StreamUtil::CreateFileStreamRead(IDFile(temp / "missing")), nullptr);
    // A folder gives no read stream, just as a missing file or an empty path does.
    EXPECT_EQ(host::StreamUtil::CreateFileStreamRead(IDFile(temp.path())), nullptr);  // a folder
    EXPECT_EQ(host::StreamUtil::CreateFileStreamRead(IDFile()), nullptr);
    // A write stream into a folder that does not exist is refused, and none of its folders are
    // created.
    EXPECT_EQ(host::StreamUtil::CreateFileStreamWrite(IDFile(temp / "no/such/folder.prf")), nullptr);
    EXPECT_FALSE(fs::exists(temp / "no"));
}

}  // namespace
