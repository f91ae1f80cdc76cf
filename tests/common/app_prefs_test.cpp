// The application-preferences blob and its persistence in the workspace.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/app_prefs.h"
#include "common/registration.h"
#include "host/pm_stream.h"
#include "host/session.h"
#include "kvn/memory_service.h"
#include "support/fake_plugin.h"
#include "support/temp_folder.h"
#include "support/test_host.h"

namespace {

// Test IDs, registered only in this fixture's in-process plug-in.
constexpr host::PMIID IID_ITESTAPPPREFS{0x7E3001};
constexpr uint32_t kTestAppPrefsImpl = 0x7E3101;

// A concrete final type over PluginAppPrefs, so the fake plug-in has a class to register; it adds
// nothing of its own.
class TestAppPrefs final : public PluginAppPrefs {
public:
    using PluginAppPrefs::PluginAppPrefs;
};

class AppPrefsTest : public ::testing::Test {
protected:
    // The implementation and its add-in to the workspace boss are registered before the host is
    // made, so the workspace already carries the interface when the host starts.
    AppPrefsTest() {
        plugIn_.Implementation<TestAppPrefs>(kTestAppPrefsImpl, true);
        plugIn_.AddIn(host::kWorkspaceBoss, {{IID_ITESTAPPPREFS, host::ImplementationID{kTestAppPrefsImpl}}});
        host_ = std::make_unique<vdptest::TestHost>(
            vdptest::TestHostOptions{.plugIns = {vdptest::kMemoryPlugIn}, .inProcessPlugIns = {&plugIn_}});
    }

    // Asks the current session's workspace each time, so after a reload it finds the instance on
    // the new workspace.
    host::InterfacePtr<IAppPrefs> Prefs() {
        host::InterfacePtr<host::IPMUnknown> workspace(host::GetExecutionContextSession()->QueryWorkspace());
        return host::InterfacePtr<IAppPrefs>(workspace.get(), IID_ITESTAPPPREFS);
    }
    // Copies the bytes into a new block owned by the returned BlockOwner; the copy is made with no
    // null check on the block.
    static BlockOwner BlockOf(const std::vector<uint8_t>& bytes) {
        BlockOwner block(AllocBlock(static_cast<uint32_t>(bytes.size())));
        std::memcpy(block.get(), bytes.data(), bytes.size());
        return block;
    }
    // Reads BlockSize bytes from the block, so callers assert first that the block is not null.
    static std::vector<uint8_t> BytesOf(MemoryBlock block) {
        const auto* b = static_cast<const uint8_t*>(block);
        return std::vector<uint8_t>(b, b + BlockSize(block));
    }
    // What ReadWrite writes, then what it reads back from `stored`.
    std::vector<uint8_t> Written() {
        host::InterfacePtr<host::MemoryStream> out(host::MemoryStream::CreateWriting());
        Prefs()->ReadWrite(out.get(), host::ImplementationID{kTestAppPrefsImpl});
        return out->Data();
    }
    void Read(std::vector<uint8_t> stored) {
        host::InterfacePtr<host::MemoryStream> in(host::MemoryStream::CreateReading(std::move(stored)));
        Prefs()->ReadWrite(in.get(), host::ImplementationID{kTestAppPrefsImpl});
    }
    host::InterfacePtr<kvn::IKVNMemoryControl> Memory() {
        return host::InterfacePtr<kvn::IKVNMemoryControl>(host::GetExecutionContextSession(),
                                                          kvn::IID_IKVNMEMORYCONTROL);
    }

    vdptest::FakePlugIn plugIn_;
    std::unique_ptr<vdptest::TestHost> host_;
};

// The blob makes a round trip through a workspace saved to a file and loaded again. The local
// block is released before the save, so the bytes that come back must be the preferences' own
// copy.
TEST_F(AppPrefsTest, BlobSurvivesASavedAndReloadedWorkspace) {
    {
        BlockOwner block = BlockOf({1, 2, 3, 4, 5});
        Prefs()->SetData(block.get());
    }
    vdptest::TempFolder folder;
    ASSERT_TRUE((*host_)->SaveWorkspace(folder / "workspace.bin"));
    ASSERT_TRUE((*host_)->ReloadWorkspace(folder / "workspace.bin"));
    BlockOwner copy(Prefs()->GetData());
    ASSERT_TRUE(copy);
    EXPECT_EQ(BytesOf(copy.get()), (std::vector<uint8_t>{1, 2, 3, 4, 5}));
}

// Size -1 is stored as four 0xFF bytes, and no blob bytes follow it.
TEST_F(AppPrefsTest, NullClearsTheBlobAndWritesSizeMinusOne) {
    BlockOwner block = BlockOf({9});
    Prefs()->SetData(block.get());
    Prefs()->SetData(nullptr);
    EXPECT_EQ(Prefs()->GetData(), nullptr);
    EXPECT_EQ(Written(), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(AppPrefsTest, ReadingReplacesABlobOfAnotherSize) {
    BlockOwner block = BlockOf({1, 2, 3, 4, 5, 6, 7});
    Prefs()->SetData(block.get());
    // The stored form is a four-byte little-endian size, here 3, followed by that many bytes. The
    // old seven-byte blob must be dropped.
    Read({3, 0, 0, 0, 0xA, 0xB, 0xC});
    BlockOwner copy(Prefs()->GetData());
    ASSERT_TRUE(copy);
    EXPECT_EQ(BytesOf(copy.get()), (std::vector<uint8_t>{0xA, 0xB, 0xC}));
}

// Each case starts from a one-byte blob, so a read that gave up without clearing it would show in
// both checks.
TEST_F(AppPrefsTest, CorruptStoredSizesGiveNoBlobAndNoCrash) {
    const std::vector<std::vector<uint8_t>> corrupt = {
        {0xFE, 0xFF, 0xFF, 0xFF, 1, 2},  // -2
        {100, 0, 0, 0, 1, 2, 3},         // more than the stream holds
        {0xFF, 0xFF, 0xFF, 0x7F},        // 2^31 - 1
        {2, 0},                          // the size itself cut short
    };
    for (const auto& stored : corrupt) {
        BlockOwner block = BlockOf({1});
        Prefs()->SetData(block.get());
        Read(stored);
        EXPECT_EQ(Prefs()->GetData(), nullptr);
        EXPECT_EQ(Written(), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    }
}

// FailAllocation(1) comes right before each call that copies a blob, first SetData and then Read.
// Both calls must leave no blob behind.
TEST_F(AppPrefsTest, FailedAllocationsKeepNoBlob) {
    BlockOwner block = BlockOf({1, 2, 3});
    Memory()->FailAllocation(1);
    Prefs()->SetData(block.get());
    EXPECT_EQ(Written(), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}))
        << "a size without a copy would persist bytes that do not exist";
    Memory()->FailAllocation(1);
    Read({2, 0, 0, 0, 7, 8});
    EXPECT_EQ(Prefs()->GetData(), nullptr);
}

}  // namespace
