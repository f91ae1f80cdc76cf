// Paths in memory blocks: joins, parents, names, file operations on the held
// path, and the writable-folder probe.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/path_block.h"
#include "common/pstring.h"
#include "host/session.h"
#include "kvn/memory_service.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace {

namespace fs = std::filesystem;

// Builds a length-prefixed field for the PString calls: byte 0 holds the text's length and the
// text follows it, with the rest of the field zero.
struct P {
    uint8_t bytes[kPStringFieldSize] = {};
    explicit P(const std::string& text) {
        bytes[0] = static_cast<uint8_t>(text.size());
        std::memcpy(bytes + 1, text.data(), text.size());
    }
};

// Turns a missing block into the text "(null)", so EXPECT_EQ can compare any holder as a string
// without reading through a null pointer.
std::string Held(const PathOwner& path) { return path.c_str() != nullptr ? path.c_str() : "(null)"; }

// Loads the memory plug-in into the test host, which makes the control interface below available
// for counting live blocks and failing allocations.
vdptest::TestHostOptions WithMemoryService() {
    vdptest::TestHostOptions options;
    options.plugIns = {vdptest::kMemoryPlugIn};
    return options;
}

class PathBlockTest : public ::testing::Test {
protected:
    // SetUp stops the test if the control interface is missing, then records the live block count
    // that TearDown compares against.
    void SetUp() override {
        ASSERT_TRUE(control_) << "the memory service did not load";
        liveAtStart_ = control_->LiveBlocks();
    }
    void TearDown() override {
        // Sets the allocation failure back to zero before the leak check, so a failure a test
        // armed but never used does not carry into later tests.
        control_->FailAllocation(0);
        EXPECT_EQ(control_->LiveBlocks(), liveAtStart_) << "the test left blocks behind";
    }

    // host_ is declared before control_, so C++ builds the host and its memory plug-in before
    // control_ looks up the interface in the session.
    vdptest::TestHost host_{WithMemoryService()};
    host::InterfacePtr<kvn::IKVNMemoryControl> control_{host::GetExecutionContextSession(),
                                                         kvn::IID_IKVNMEMORYCONTROL};
    int32_t liveAtStart_ = 0;
    vdptest::TempFolder folder_;
};

// Each setter builds a new block and does not overwrite the old one in place. PMString text
// arrives as UTF-8, so U+00E9 becomes C3 A9. Null text leaves an empty string, and a null holder
// answers -1.
TEST_F(PathBlockTest, SettingAllocatesANewBlock) {
    PathOwner path;
    ASSERT_EQ(SetPath(path.holder(), "/jobs/a.vps"), 0);
    const char* first = path.c_str();
    EXPECT_EQ(Held(path), "/jobs/a.vps");
    ASSERT_EQ(SetPathCString(path.holder(), "/jobs/b.vps"), 0);
    // A different address shows the second set allocated a fresh block.
    EXPECT_NE(path.c_str(), first);
    EXPECT_EQ(Held(path), "/jobs/b.vps");
    ASSERT_EQ(SetPathFromPMString(path.holder(), host::PMString(u"/jobs/\u00E9.vps")), 0);
    EXPECT_EQ(Held(path), "/jobs/\xC3\xA9.vps");
    ASSERT_EQ(SetPath(path.holder(), nullptr), 0);
    EXPECT_EQ(Held(path), "");
    EXPECT_EQ(SetPath(nullptr, "x"), -1);

    host::PMString text;
    // The four-byte UTF-8 sequence must become the single code point U+1F600, not four separate
    // characters.
    EXPECT_EQ(UTF8PathToPMString(&text, "/a/\xF0\x9F\x98\x80"), 0);
    EXPECT_EQ(text.GetUTF16(), u"/a/\U0001F600");

    // FreePath leaves the holder null, which brings the live count back to where SetUp found it.
    FreePath(path.holder());
    EXPECT_EQ(path.c_str(), nullptr);
}

// A '/' is added only when the held path is non-empty and does not already end in one, so "/jobs/"
// + "a.vps" gives "/jobs/a.vps". A missing block acts like an empty path. A null component still
// adds the separator: "/jobs" becomes "/jobs/".
TEST_F(PathBlockTest, AppendPutsOneSeparatorBetween) {
    const struct {
        const char* path;  // null: no block
        const char* component;
        const char* expected;
    } cases[] = {
        {"/jobs", "a.vps", "/jobs/a.vps"},
        {"/jobs/", "a.vps", "/jobs/a.vps"},
        {"", "a.vps", "a.vps"},
        {nullptr, "a.vps", "a.vps"},
        {"/jobs", nullptr, "/jobs/"},
        {"/", "x", "/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        PathOwner viaText;
        PathOwner viaName;
        PathOwner viaPString;
        // With no path, the owners hold no block, so each append has to allocate the first one.
        if (c.path != nullptr) {
            ASSERT_EQ(SetPath(viaText.holder(), c.path), 0);
            ASSERT_EQ(SetPath(viaName.holder(), c.path), 0);
            ASSERT_EQ(SetPath(viaPString.holder(), c.path), 0);
        }
        EXPECT_EQ(AppendPathComponent(viaText.holder(), c.component), 0);
        EXPECT_EQ(AppendPathName(viaName.holder(), c.component), 0);
        // The PString form has no null value, so a null component is passed as an empty field. All
        // three forms must give the same path.
        EXPECT_EQ(AppendPathPString(viaPString.holder(), P(c.component != nullptr ? c.component : "").bytes), 0);
        EXPECT_EQ(Held(viaText), c.expected);
        EXPECT_EQ(Held(viaName), c.expected);
        EXPECT_EQ(Held(viaPString), c.expected);
    }
    EXPECT_EQ(AppendPathComponent(nullptr, "x"), -1);
}

// The parent is everything up to and including the last '/'. "/top" gives "/", "dir/" is its own
// parent, and a path with no slash gives "".
TEST_F(PathBlockTest, ParentKeepsTheLastSeparator) {
    const std::pair<const char*, const char*> cases[] = {
        {"/jobs/run/a.vps", "/jobs/run/"}, {"name-only", ""}, {"/top", "/"}, {"dir/", "dir/"}, {"", ""},
    };
    for (const auto& [path, parent] : cases) {
        SCOPED_TRACE(path);
        PathOwner p;
        ASSERT_EQ(SetPathToParent(p.holder(), path), 0);
        EXPECT_EQ(Held(p), parent);
    }
    // The holder's own path as the argument.
    PathOwner own;
    ASSERT_EQ(SetPath(own.holder(), "/a/b/c"), 0);
    // Here the source is the holder's own block. The expected "/a/b/" shows the parent is read
    // from the old text before that text is released.
    ASSERT_EQ(SetPathToParent(own.holder(), own.c_str()), 0);
    EXPECT_EQ(Held(own), "/a/b/");
}

// Each operation runs against one failing allocation. It must answer -1 and leave the same block,
// at the same address and with the same text, in the holder.
TEST_F(PathBlockTest, ShortMemoryKeepsTheOldPath) {
    PathOwner path;
    ASSERT_EQ(SetPath(path.holder(), "/jobs"), 0);
    const char* before = path.c_str();
    using Operation = int16_t (*)(PathBlock*);
    const Operation operations[] = {
        [](PathBlock* h) { return SetPath(h, "/other"); },
        [](PathBlock* h) { return AppendPathComponent(h, "x"); },
        [](PathBlock* h) { return AppendPathPString(h, P("x").bytes); },
        [](PathBlock* h) { return SetPathToParent(h, "/a/b"); },
        [](PathBlock* h) { return SetPathFromPMString(h, host::PMString("/p")); },
    };
    for (const Operation operation : operations) {
        // The failure is armed again for every operation, so each one meets a failing allocation
        // of its own.
        control_->FailAllocation(1);
        EXPECT_EQ(operation(path.holder()), -1);
        EXPECT_EQ(path.c_str(), before);
        EXPECT_EQ(Held(path), "/jobs");
    }
}

// Misuse, such as no path held or a null holder, answers -1. OS failures answer the OS error:
// EEXIST for a second create, and ENOENT for an open after the delete.
TEST_F(PathBlockTest, FileOperationsAnswerTheOsError) {
    PathOwner path;
    EXPECT_EQ(CreatePathFile(path.holder(), kTextFileCreator, kTextFileType), -1);  // no path held
    EXPECT_EQ(DeletePathFile(nullptr), -1);
    // The descriptor starts at 9, so the last check shows that a failed open writes -1 rather than
    // leaving the old value.
    int16_t descriptor = 9;
    EXPECT_EQ(OpenPathFile(path.holder(), kOpenReadOnly, &descriptor), -1);

    ASSERT_EQ(SetPath(path.holder(), folder_.path().c_str()), 0);
    ASSERT_EQ(AppendPathComponent(path.holder(), "report.txt"), 0);
    EXPECT_EQ(CreatePathFile(path.holder(), kTextFileCreator, kTextFileType), 0);
    EXPECT_EQ(CreatePathFile(path.holder(), kTextFileCreator, kTextFileType), EEXIST);
    {
        // The inner scope ends fd's lifetime before the file is deleted below.
        FileDescriptor fd;
        EXPECT_EQ(OpenPathFile(path.holder(), kOpenReadWrite, fd.Out()), 0);
        EXPECT_GE(fd.get(), 0);
    }
    EXPECT_EQ(DeletePathFile(path.holder()), 0);
    EXPECT_EQ(DeletePathFile(path.holder()), kOsErrorFileNotFound);
    EXPECT_EQ(OpenPathFile(path.holder(), kOpenReadOnly, &descriptor), ENOENT);
    EXPECT_EQ(descriptor, -1);
}

// The name after the last '/' is copied into size bytes including the terminator, cut on UTF-8
// boundaries. Size 5 gives "long". Size 3 fits the two-byte é plus a zero. Size 2 would fit only
// half of é, so the result is "".
TEST_F(PathBlockTest, FileNameIsCutToTheDestination) {
    const struct {
        const char* path;
        size_t size;
        const char* name;
    } cases[] = {
        {"/jobs/run/a.vps", 64, "a.vps"},
        {"bare", 64, "bare"},
        {"/jobs/", 64, ""},
        {"/jobs/longname.vps", 5, "long"},
        {"/jobs/\xC3\xA9t\xC3\xA9", 3, "\xC3\xA9"},  // never half a character
        {"/jobs/\xC3\xA9t\xC3\xA9", 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char buffer[80];
        // The buffer is filled with 'Z', so the check at buffer[c.size] catches any write past the
        // given size.
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(GetPathFileName(buffer, c.size, c.path), 0);
        EXPECT_STREQ(buffer, c.name);
        EXPECT_EQ(buffer[c.size], 'Z');  // nothing behind the destination
    }
    char buffer[8] = "stale";
    // A null path answers -1 and still empties the destination.
    EXPECT_EQ(GetPathFileName(buffer, sizeof buffer, nullptr), -1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetPathFileName(nullptr, 8, "/a"), -1);
    EXPECT_EQ(GetPathFileName(buffer, 0, "/a"), -1);

    uint8_t pstr[kPStringFieldSize];
    EXPECT_EQ(GetPathFileNamePString(pstr, "/jobs/run/a.vps"), 0);
    EXPECT_EQ(PStrView(pstr), "a.vps");
    // A 300-byte name is cut to 255 bytes, the most a count byte can hold.
    const std::string longName = "/d/" + std::string(300, 'n');
    EXPECT_EQ(GetPathFileNamePString(pstr, longName.c_str()), 0);
    EXPECT_EQ(PStrView(pstr), std::string(255, 'n'));
    EXPECT_EQ(GetPathFileNamePString(pstr, nullptr), -1);
    EXPECT_EQ(pstr[0], 0);
}

// Only a dot in the last component counts, and the base ends at the last such dot.
// "archive.tar.gz" gives "archive.tar".
TEST_F(PathBlockTest, BaseNameTakesOnlyADotOfTheLastName) {
    const std::pair<const char*, const char*> cases[] = {
        {"/jobs/run/a.vps", "a"},
        {"/jobs/dir.v2/readme", "readme"},  // the folder's dot does not count
        {"archive.tar.gz", "archive.tar"},
        {"noextension", "noextension"},
        {"/jobs/dir.v2/", ""},
        {"", ""},
    };
    for (const auto& [path, base] : cases) {
        SCOPED_TRACE(path);
        uint8_t out[kPStringFieldSize];
        PStrBaseName(P(path).bytes, out);
        EXPECT_EQ(PStrView(out), base);
    }
}

// The probe creates and deletes a file in the folder. A trailing slash and a null error pointer
// are both accepted. A probe file left behind is replaced, and the probe leaves nothing behind on
// success.
TEST_F(PathBlockTest, WritableFolderProbe) {
    const std::string probe = folder_ / kProbeFileName;
    // The error starts at -99, so reading 0 afterwards shows the probe wrote it.
    int16_t osError = -99;
    EXPECT_TRUE(IsFolderWritable(folder_.path().c_str(), &osError));
    EXPECT_EQ(osError, 0);
    EXPECT_FALSE(fs::exists(probe));
    EXPECT_TRUE(IsFolderWritable((folder_.path() + "/").c_str(), nullptr));

    // A probe file left behind is replaced.
    std::ofstream(probe) << "left over";
    EXPECT_TRUE(IsFolderWritable(folder_.path().c_str(), &osError));
    EXPECT_FALSE(fs::exists(probe));

    // A missing folder reports the OS error ENOENT.
    EXPECT_FALSE(IsFolderWritable((folder_ / "missing").c_str(), &osError));
    EXPECT_EQ(osError, ENOENT);

    // A probe name that cannot be deleted: the delete's error.
    fs::create_directories(fs::path(probe) / "inside");
    EXPECT_FALSE(IsFolderWritable(folder_.path().c_str(), &osError));
    EXPECT_EQ(osError, EISDIR);
    fs::remove_all(probe);

    // A site's read-only probe file is kept, and the folder counts as not writable.
    std::ofstream(probe) << "protected";
    // Removing every write bit makes the existing probe file read-only, which gives EACCES and
    // leaves the file in place.
    fs::permissions(probe, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_FALSE(IsFolderWritable(folder_.path().c_str(), &osError));
    EXPECT_EQ(osError, EACCES);
    EXPECT_TRUE(fs::exists(probe));
    fs::remove(probe);

    // When memory runs out, the error is -1 rather than an OS error number.
    control_->FailAllocation(1);
    EXPECT_FALSE(IsFolderWritable(folder_.path().c_str(), &osError));
    EXPECT_EQ(osError, -1);
}

}  // namespace
