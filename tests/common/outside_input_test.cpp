// The opener of files that come from outside: only a regular file is opened,
// nothing else is waited on, and what it reads is the file's bytes.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>

#include "common/outside_input.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// opened is the InputFile's truth value. notRegular is whether NotRegular() reports a path that is
// there but is not a regular file. error is checked only on a refusal.
struct OpenCase {
    const char* name;
    // Makes what lies at the path; the path is given.
    std::function<void(const std::string&)> make;
    bool opened;
    bool notRegular;
    int error;  // errno after a refusal (0: not looked at)
};

void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

class OutsideInputOpen : public testing::TestWithParam<OpenCase> {
protected:
    // Each case gets its own temp folder, so the path "input" is free for make.
    vdptest::TempFolder folder_;
};

TEST_P(OutsideInputOpen, OpensOnlyARegularFileAndNeverWaits) {
    const OpenCase& c = GetParam();
    const std::string path = folder_ / "input";
    c.make(path);
    // errno is cleared first so that a value left by an earlier call cannot pass the check.
    errno = 0;
    InputFile file(path.c_str());
    EXPECT_EQ(static_cast<bool>(file), c.opened);
    EXPECT_EQ(file.NotRegular(), c.notRegular);
    if (!c.opened && c.error != 0) {
        EXPECT_EQ(errno, c.error) << std::strerror(errno);
    }
    // get() is the descriptor, which is non-negative only when the file opened.
    EXPECT_EQ(file.get() >= 0, c.opened);
}

// Links are followed. A pipe, a folder and a device are refused with EINVAL and report NotRegular,
// while a socket fails with ENXIO and does not.
INSTANTIATE_TEST_SUITE_P(
    Paths, OutsideInputOpen,
    testing::Values(
        OpenCase{"RegularFile", [](const std::string& p) { std::ofstream(p) << "text"; }, true, false, 0},
        OpenCase{"EmptyFile", [](const std::string& p) { std::ofstream{p}; }, true, false, 0},
        OpenCase{"Missing", [](const std::string&) {}, false, false, ENOENT},
        OpenCase{"LinkToRegularFile",
                 [](const std::string& p) {
                     std::ofstream(p + ".target") << "text";
                     fs::create_symlink(p + ".target", p);
                 },
                 true, false, 0},
        OpenCase{"DanglingLink", [](const std::string& p) { fs::create_symlink(p + ".gone", p); }, false, false,
                 ENOENT},
        // A pipe without a writer: a plain open would wait for one for ever.
        OpenCase{"PipeWithoutWriter", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, false,
                 true, EINVAL},
        OpenCase{"Folder", [](const std::string& p) { fs::create_directory(p); }, false, true, EINVAL},
        OpenCase{"Device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, false, true, EINVAL},
        OpenCase{"Socket",
                 [](const std::string& p) {
                     const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
                     sockaddr_un address{};
                     address.sun_family = AF_UNIX;
                     // The zeroed address keeps the last byte of sun_path zero, since strncpy
                     // copies one byte less than its size.
                     std::strncpy(address.sun_path, p.c_str(), sizeof address.sun_path - 1);
                     ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
                     close(fd);
                 },
                 false, false, ENXIO},
        OpenCase{"PathThroughAFile",
                 [](const std::string& p) {
                     std::ofstream(p + ".file") << "x";
                     fs::create_symlink(p + ".file/inside", p);
                 },
                 false, false, ENOTDIR}),
    [](const testing::TestParamInfo<OpenCase>& info) { return std::string(info.param.name); });

// Reading: the size as opened, every byte, and an early end only at the
// file's end.
TEST(OutsideInputRead, ReadsTheWholeFileAndStopsAtItsEnd) {
    vdptest::TempFolder folder;
    const std::string path = folder / "input";
    // The i * 7 pattern varies the bytes and includes zeros, so any shifted or dropped bytes
    // change what is compared.
    std::string bytes(300'000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
    std::ofstream(path, std::ios::binary) << bytes;
    InputFile file(path.c_str());
    ASSERT_TRUE(file);
    EXPECT_EQ(file.Size(), static_cast<int64_t>(bytes.size()));
    // The buffer is 10 bytes larger than the file, so the read must stop at the file's size, not
    // the buffer's.
    std::string read(bytes.size() + 10, 'x');
    EXPECT_EQ(file.ReadUpTo(read.data(), read.size()), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(read.substr(0, bytes.size()), bytes);
    // A second read at the end returns 0.
    EXPECT_EQ(file.ReadUpTo(read.data(), 10), 0);
    // Release hands the descriptor over, leaving the InputFile false; the caller then closes it.
    const int fd = file.Release();
    EXPECT_GE(fd, 0);
    EXPECT_FALSE(file);
    close(fd);
}

}  // namespace
