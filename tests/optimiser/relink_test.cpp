// Placed graphics that the link plug-in confirms are relinked into the
// temp-files folder before the runs; without the link plug-in nothing moves.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/hierarchy.h"
#include "host/host_ids.h"
#include "host/link_manager.h"
#include "host/session.h"
#include "kvn/module_interface.h"
#include "plenwise_fixture.h"
#include "run/export_run.h"

namespace {

namespace fs = std::filesystem;

// Two placed graphics: 41 links "logo.eps", which SetUp writes into the folder, and 44 links
// "gone.eps", which is never created.
constexpr const char* kPlacedFrame = R"([
    {"id": 40, "class": "frame", "bounds": [0, 0, 100, 100],
     "content": {"id": 41, "class": "placed", "bounds": [0, 0, 100, 100], "link": {"id": 42, "file": "logo.eps"}}},
    {"id": 43, "class": "frame", "bounds": [200, 0, 300, 100],
     "content": {"id": 44, "class": "placed", "bounds": [200, 0, 300, 100], "link": {"id": 45, "file": "gone.eps"}}}])";

class RelinkTest : public plenwisetest::PlenwiseTest {
protected:
    // Adds the link plug-in, which confirms the graphics before they are relinked.
    std::vector<std::string> MorePlugIns() const override { return {plenwisetest::kLinkPlugIn}; }

    // The recording exporter stands in for the host's export during runs, and both frames are
    // marked variable before any optimise.
    void SetUp() override {
        PlenwiseTest::SetUp();
        plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
        std::ofstream(folder_ / "logo.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n";
        OpenDocument(plenwisetest::OneSpreadDocument(kPlacedFrame));
        Merge().SetItemVariable(host::UID{40}, true);  // keep the frames in the document
        Merge().SetItemVariable(host::UID{43}, true);
    }

    // Looks up the links of a content item through the root's link manager and returns the first
    // link resource's name as UTF-8. It returns an empty string when the item has no link.
    std::string LinkedPath(uint32_t content) {
        host::IDataBase* db = document_.GetDataBase();
        host::InterfacePtr<host::ILinkManager> links(host::UIDRef(db, db->GetRootUID()), host::IID_ILINKMANAGER);
        host::UIDList found(db);
        links->QueryLinksByObjectUID(host::UID{content}, &found);
        if (found.IsEmpty()) return {};
        host::InterfacePtr<host::ILink> link(found.GetRef(0), host::IID_ILINK);
        host::InterfacePtr<host::ILinkResource> resource(links->QueryResourceByUID(link->GetResource()));
        return resource->GetName(1).GetUTF8String();
    }

    // Sends a 571 in mode 1 on the test's document and returns the reply's result.
    int32_t Optimise() {
        MessageRecords m(571);
        m.params.longs[0] = 1;
        m.params.pointers[0] = &document_;
        Send(m.block);
        return m.reply.result;
    }

    // The temp-files folder sits under the host's roaming folder.
    fs::path TempFiles() { return fs::path(host_->RoamingFolder()) / "Corvane" / "Tallowgrain" / "TempFiles"; }
};

// The existing logo is copied and relinked, while the missing file keeps its original path in the
// document folder.
TEST_F(RelinkTest, AConfirmedGraphicPointsIntoTheTempFilesFolder) {
    EXPECT_EQ(Optimise(), 0);
    EXPECT_TRUE(fs::is_regular_file(TempFiles() / "logo.eps"));
    EXPECT_EQ(LinkedPath(41), (TempFiles() / "logo.eps").string());
    EXPECT_EQ(LinkedPath(44), folder_ / "gone.eps") << "a missing file is not confirmed";
}

// Calls the link plug-in's module directly. A 1331 is refused with status -1. A 1330 without an
// item answers status 0 and writes 0 into the byte at pointer 5, which is preset to 9 so the write
// shows.
TEST_F(RelinkTest, TheLinkPluginRefusesOtherOpcodes) {
    host::InterfacePtr<kvn::IModule> link(host::GetExecutionContextSession(), host::PMIID{0x169B00});
    ASSERT_TRUE(link);
    MessageRecords other(1331);
    link->Execute(&other.block);
    EXPECT_EQ(other.block.status, -1);
    MessageRecords noItem(1330);
    uint8_t answer = 9;
    noItem.params.pointers[5] = &answer;
    link->Execute(&noItem.block);
    EXPECT_EQ(noItem.block.status, 0);
    EXPECT_EQ(answer, 0);
}

// Two pictures of one file name from different folders: the host relinks by
// name, so only one of them may take the name in the temp-files folder.
constexpr const char* kSameNameFrames = R"([
    {"id": 50, "class": "frame", "bounds": [0, 0, 100, 100],
     "content": {"id": 51, "class": "placed", "bounds": [0, 0, 100, 100], "link": {"id": 52, "file": "a/logo.eps"}}},
    {"id": 53, "class": "frame", "bounds": [200, 0, 300, 100],
     "content": {"id": 54, "class": "placed", "bounds": [200, 0, 300, 100], "link": {"id": 55, "file": "b/logo.eps"}}}])";

// Calls PlenwiseTest::SetUp directly, skipping RelinkTest's document, yet still starts with the
// link plug-in. Each source file gets different bytes so the two can be told apart.
class RelinkSameNameTest : public RelinkTest {
protected:
    void SetUp() override {
        PlenwiseTest::SetUp();
        plenwise::SetRunExporter(&plenwisetest::RecordingExporter);
        for (const char* sub : {"a", "b"}) {
            fs::create_directories(fs::path(folder_.path()) / sub);
            std::ofstream(fs::path(folder_.path()) / sub / "logo.eps") << "%!PS-Adobe-3.0 EPSF-3.0\n% picture " << sub << "\n";
        }
        OpenDocument(plenwisetest::OneSpreadDocument(kSameNameFrames));
        Merge().SetItemVariable(host::UID{50}, true);
        Merge().SetItemVariable(host::UID{53}, true);
    }

    static std::string Contents(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

// The two frames must end up on different paths, each holding its own source's bytes, and one of
// them on the plain name.
TEST_F(RelinkSameNameTest, EachFrameStillShowsItsOwnPicture) {
    EXPECT_EQ(Optimise(), 0);
    const std::string first = LinkedPath(51);
    const std::string second = LinkedPath(54);
    EXPECT_NE(first, second);
    EXPECT_EQ(Contents(first), Contents(folder_ / "a/logo.eps"));
    EXPECT_EQ(Contents(second), Contents(folder_ / "b/logo.eps"));
    EXPECT_TRUE(first == (TempFiles() / "logo.eps").string() || second == (TempFiles() / "logo.eps").string())
        << "one of them still moves";
}

// Only the plug-in list changes: RelinkTest::SetUp still runs, but the host starts without the
// link plug-in.
class RelinkWithoutLinkPluginTest : public RelinkTest {
protected:
    std::vector<std::string> MorePlugIns() const override { return {}; }
};

// Without confirmation nothing is relinked, yet the optimise still creates the temp-files folder.
TEST_F(RelinkWithoutLinkPluginTest, NothingIsRelinkedButTheFolderIsMade) {
    EXPECT_EQ(Optimise(), 0);
    EXPECT_TRUE(fs::is_directory(TempFiles()));
    EXPECT_EQ(LinkedPath(41), folder_ / "logo.eps");
}

// Returns an empty string when the file can't be opened.
std::string ReadContents(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temp-files folder is shared by every job on the server: what another
// job placed there may be read by it at any moment.
struct SharedCopyCase {
    const char* name;
    const char* there;  // what another job left as "logo.eps" in the folder
    bool relinked;      // the frame points at the folder's copy afterwards
};

void PrintTo(const SharedCopyCase& c, std::ostream* os) { *os << c.name; }

class RelinkSharedFolderTest : public RelinkTest, public ::testing::WithParamInterface<SharedCopyCase> {};

// Another job's copy is placed first. Its bytes and inode must stay the same, so it was neither
// rewritten nor replaced, and the folder must hold only that entry. The frame uses the copy only
// when its bytes match.
TEST_P(RelinkSharedFolderTest, ACopyAnotherJobMayReadIsNeverRewritten) {
    fs::create_directories(TempFiles());
    const fs::path copy = TempFiles() / "logo.eps";
    std::ofstream(copy) << GetParam().there;
    const auto inode = [](const fs::path& p) {
        struct stat info {};
        // If stat fails the zeroed struct yields inode 0.
        stat(p.c_str(), &info);
        return info.st_ino;
    };
    const ino_t before = inode(copy);
    EXPECT_EQ(Optimise(), 0);
    EXPECT_EQ(ReadContents(copy), GetParam().there);
    EXPECT_EQ(inode(copy), before) << "the copy is the same file, never written again";
    EXPECT_EQ(LinkedPath(41), GetParam().relinked ? copy.string() : folder_ / "logo.eps");
    EXPECT_EQ(std::distance(fs::directory_iterator(TempFiles()), fs::directory_iterator()), 1)
        << "no hidden temporary file stays behind";
}

// Matching bytes let the copy be used as it is; other bytes count as another job's picture, and
// the frame stays on its original file.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelinkSharedFolderTest,
    ::testing::Values(SharedCopyCase{"SameBytesAreUsedAsTheyAre", "%!PS-Adobe-3.0 EPSF-3.0\n", true},
                      SharedCopyCase{"OtherBytesAreAnotherJobsPicture", "%!PS-Adobe-3.0 EPSF-3.0\n% other\n", false}),
    [](const ::testing::TestParamInfo<SharedCopyCase>& info) { return std::string(info.param.name); });

// A link planted at the copy's name is never written through.
TEST_F(RelinkTest, ALinkAtTheCopysNameIsNotWrittenThrough) {
    // A symlink at the copy's name points outside the folder. The target must keep "keep", and the
    // frame keeps its original link.
    fs::create_directories(TempFiles());
    const fs::path outside = fs::path(folder_.path()) / "outside.txt";
    std::ofstream(outside) << "keep";
    fs::create_symlink(outside, TempFiles() / "logo.eps");
    EXPECT_EQ(Optimise(), 0);
    EXPECT_EQ(ReadContents(outside), "keep");
    EXPECT_EQ(LinkedPath(41), folder_ / "logo.eps");
}

}  // namespace
