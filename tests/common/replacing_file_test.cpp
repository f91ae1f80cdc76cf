// The shared writer of files that must not be lost: its temporary names fit
// any target's name, the replaced file keeps its mode, what a killed process
// left is removed (and only that), and a failure leaves the old file whole.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "common/replacing_file.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Names returns the folder's file names sorted, so they compare with expected lists regardless of
// directory order.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// The id of a process that has ended (and been reaped): no process runs under it.
long DeadPid() {
    // The child exits at once, and waitpid reaps it, so no process is left running under its id.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return static_cast<long>(child);
}

struct NameCase {
    const char* name;
    std::string target;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class TemporaryNameTest : public ::testing::TestWithParam<NameCase> {};

// Every target name a folder takes gives a temporary name it takes too, that
// this writer recognises as its own with the process id it carries.
TEST_P(TemporaryNameTest, FitsTheFolderAndNamesItsOwner) {
    const std::string& target = GetParam().target;
    // The temporary name is built from the target, the process id 4242 and a random value. It must
    // be hidden, at most 255 bytes, and must give back 4242 as its owner.
    const std::string temporary = ReplacingFile::TemporaryName(target, 4242, 0xabcdef);
    EXPECT_LE(temporary.size(), 255u);
    EXPECT_EQ(temporary[0], '.') << "hidden";
    EXPECT_EQ(ReplacingFile::TemporaryOwner(temporary), 4242);
    // A cut never splits a character.
    EXPECT_NE(static_cast<unsigned char>(temporary[temporary.find(".~") - 1]) & 0xC0, 0xC0u) << temporary;

    vdptest::TempFolder folder;
    const std::string path = folder / target;
    ReplacingFile file(path);
    ASSERT_TRUE(file.Good()) << file.Error();
    file.Write("whole");
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(vdptest::ReadFileBytes(path), "whole");
    // After the commit only the target remains, so the temporary has been renamed or removed.
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{target});
}

// The cases cover target names of 237 and 255 bytes. The last long case is 1 + 250 + 4 = 255
// bytes, built mostly from two-byte characters, and the last case is a name that already starts
// with a dot.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemporaryNameTest,
    ::testing::Values(NameCase{"Short", "settings.pfs"}, NameCase{"Name237Bytes", std::string(233, 'a') + ".zip"},
                      NameCase{"Name255Bytes", std::string(251, 'b') + ".zip"},
                      NameCase{"Name255BytesOfTwoByteCharacters", std::string(1, 'c') + [] {
                          std::string s;
                          for (int i = 0; i < 125; ++i) s += "\xC3\xA9";
                          return s;
                      }() + ".zip"},
                      NameCase{"HiddenAlready", ".status.xml"}),
    [](const auto& info) { return std::string(info.param.name); });

struct OwnerCase {
    const char* name;
    const char* text;
    long owner;  // 0: not a temporary of this writer
};

void PrintTo(const OwnerCase& c, std::ostream* os) { *os << c.name; }

class TemporaryOwnerTest : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(TemporaryOwnerTest, ReadsOnlyItsOwnNames) {
    EXPECT_EQ(ReplacingFile::TemporaryOwner(GetParam().text), GetParam().owner);
}

// An owner is read only from the form: a leading dot, then ".~", then a decimal pid, then '-',
// then 16 lowercase hex digits. Any other form answers 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemporaryOwnerTest,
    ::testing::Values(OwnerCase{"Own", ".a.zip.~123-0123456789abcdef", 123},
                      OwnerCase{"NotHidden", "a.zip.~123-0123456789abcdef", 0},
                      OwnerCase{"UpperCaseDigits", ".a.zip.~123-0123456789ABCDEF", 0},
                      OwnerCase{"ShortRandom", ".a.zip.~123-0123456789abcde", 0},
                      OwnerCase{"NoPid", ".a.zip.~-0123456789abcdef", 0},
                      OwnerCase{"NoMark", ".a.zip.123-0123456789abcdef", 0},
                      OwnerCase{"OlderStyle", ".a.zip.0123abcd0123abcd", 0},
                      OwnerCase{"UserFile", "Postcard_1-6.zip", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the dead process's temporary is removed, and the count returned is 1. The parent's
// temporary, this process's own temporary, other hidden files and user files all stay.
TEST(ReplacingFileTest, RemovesWhatADeadProcessLeftAndNothingElse) {
    vdptest::TempFolder folder;
    const long dead = DeadPid();
    const std::string deadLeft = ReplacingFile::TemporaryName("Postcard_1-6.zip", dead, 0x1234);
    // The parent process is still running, so its temporary must survive.
    const std::string live = ReplacingFile::TemporaryName("Postcard_7-12.zip", static_cast<long>(::getppid()), 0x99);
    const std::string mine = ReplacingFile::TemporaryName("status.xml", static_cast<long>(::getpid()), 0x5);
    for (const std::string& name : {deadLeft, live, mine, std::string(".hidden"), std::string("Postcard_1-6.zip")})
        vdptest::WriteFileBytes(folder / name, "x");
    EXPECT_EQ(ReplacingFile::RemoveDeadTemporaries(folder.path()), 1);
    std::vector<std::string> left = {live, mine, ".hidden", "Postcard_1-6.zip"};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(Names(folder.path()), left);
}

// Committing into a folder also clears temporaries that a dead process left there.
TEST(ReplacingFileTest, TheFirstReplacementInAFolderRemovesADeadRunsTemporaries) {
    vdptest::TempFolder folder;
    const std::string deadLeft = ReplacingFile::TemporaryName("prefs", DeadPid(), 0x42);
    vdptest::WriteFileBytes(folder / deadLeft, "half");
    ReplacingFile file(folder / "prefs");
    file.Write("new");
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"prefs"});
}

struct ModeCase {
    const char* name;
    mode_t mode;
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class KeptModeTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(KeptModeTest, TheReplacedFileKeepsItsMode) {
    vdptest::TempFolder folder;
    const std::string path = folder / "settings";
    vdptest::WriteFileBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), GetParam().mode), 0);
    ReplacingFile file(path);
    file.Write("new");
    ASSERT_TRUE(file.Commit()) << file.Error();
    // Masking with 07777 keeps the permission bits and the setuid, setgid and sticky bits, and
    // drops the file type bits.
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, GetParam().mode);
    EXPECT_EQ(vdptest::ReadFileBytes(path), "new");
}

INSTANTIATE_TEST_SUITE_P(Cases, KeptModeTest,
                         ::testing::Values(ModeCase{"Private", 0600}, ModeCase{"GroupReads", 0640},
                                           ModeCase{"AllRead", 0644}, ModeCase{"GroupWrites", 0664}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReplacingFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
    vdptest::TempFolder folder;
    const std::string path = folder / "container.zip";
    vdptest::WriteFileBytes(path, "delivered before");
    {
        ReplacingFile file(path, LinkAtPath::kReplaceLink);
        file.Write("half");
        // errno is set by hand because Fail records the current errno, as the ENOSPC from
        // ErrorNumber shows.
        errno = ENOSPC;
        file.Fail("write");
        EXPECT_FALSE(file.Commit());
        EXPECT_EQ(file.ErrorNumber(), ENOSPC);
        EXPECT_NE(file.Error().find("No space left on device"), std::string::npos) << file.Error();
    }
    // Once the file object's scope has ended, the old contents are intact and no temporary is
    // left.
    EXPECT_EQ(vdptest::ReadFileBytes(path), "delivered before");
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"container.zip"});
}

// With kReplaceLink, the symlink at the target name becomes a regular file holding the new data,
// and the file it pointed to keeps its contents.
TEST(ReplacingFileTest, ALinkAtAJobsNameIsReplacedAndItsTargetUntouched) {
    vdptest::TempFolder folder;
    const std::string outside = folder / "outside.txt";
    vdptest::WriteFileBytes(outside, "someone else's");
    fs::create_symlink(outside, folder / "container.zip");
    ReplacingFile file(folder / "container.zip", LinkAtPath::kReplaceLink);
    file.Write("container");
    ASSERT_TRUE(file.Commit()) << file.Error();
    EXPECT_FALSE(fs::is_symlink(folder / "container.zip"));
    EXPECT_EQ(vdptest::ReadFileBytes(folder / "container.zip"), "container");
    EXPECT_EQ(vdptest::ReadFileBytes(outside), "someone else's");
}

}  // namespace
