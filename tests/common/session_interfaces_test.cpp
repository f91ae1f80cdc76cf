// Session interfaces found once while the plug-in runs, asked afresh outside that span.
#include <gtest/gtest.h>

#include "common/session_interfaces.h"
#include "host/session.h"
#include "kvn/memory_service.h"
#include "support/test_host.h"

namespace {

// The session boss's reference count, left as it was.
int32_t SessionReferences() {
    // Reads the session's reference count without changing it: AddRef adds one and Release takes
    // it away again, and the value Release returns is the count left after it.
    host::ISession* session = host::GetExecutionContextSession();
    session->AddRef();
    return session->Release();
}

// Each test starts and ends with keeping off, as a plug-in outside its start-up.
class SessionInterfacesTest : public ::testing::Test {
protected:
    // Both ends turn keeping off, so a test that turns it on cannot carry it into the next test,
    // even when an ASSERT ends that test early.
    void SetUp() override { KeepSessionInterfaces(false); }
    void TearDown() override { KeepSessionInterfaces(false); }
};

TEST_F(SessionInterfacesTest, WithoutKeepingEachLookupIsCountedAndReleased) {
    vdptest::TestHost h({.plugIns = {vdptest::kMemoryPlugIn}});
    // Taken after the host is up, so only this test's own lookups can move the count.
    const int32_t before = SessionReferences();
    {
        bool counted = false;
        // With keeping off, each lookup adds one reference to the session and sets counted, so the
        // caller owns a reference and must Release it; the Release below is what lets the final
        // check expect the count it started with.
        host::IPMUnknown* memory = FindSessionInterface(kvn::IID_IKVNMEMORY, &counted);
        ASSERT_NE(memory, nullptr);
        EXPECT_TRUE(counted);
        EXPECT_EQ(SessionReferences(), before + 1);
        memory->Release();
    }
    {
        // The smart pointer's reference is dropped when this block ends, which the final count
        // check relies on.
        const SessionInterfacePtr<kvn::IKVNMemory> memory(kvn::IID_IKVNMEMORY);
        ASSERT_TRUE(memory);
        // A four-byte allocation reported back as four bytes shows the pointer reaches a working
        // memory service.
        void* block = memory->Allocate(4);
        EXPECT_EQ(memory->Size(block), 4u);
        memory->Free(block);
    }
    EXPECT_EQ(SessionReferences(), before);
}

TEST_F(SessionInterfacesTest, KeptLookupsGiveTheSameObjectUncounted) {
    vdptest::TestHost h({.plugIns = {vdptest::kMemoryPlugIn}});
    const int32_t before = SessionReferences();
    // One counted reference taken straight from the session before keeping starts; kept lookups
    // must return this same object.
    host::InterfacePtr<kvn::IKVNMemory> asked(host::GetExecutionContextSession(), kvn::IID_IKVNMEMORY);
    KeepSessionInterfaces(true);
    // Three rounds, so a second or third kept lookup that counted again would show: after
    // asked.reset drops the only counted reference, any extra would leave the count above before.
    for (int i = 0; i < 3; ++i) {
        bool counted = true;
        EXPECT_EQ(FindSessionInterface(kvn::IID_IKVNMEMORY, &counted), asked.get());
        EXPECT_FALSE(counted);
    }
    asked.reset();
    EXPECT_EQ(SessionReferences(), before);
}

TEST_F(SessionInterfacesTest, AMissingInterfaceIsNeverKept) {
    vdptest::TestHost h({});
    KeepSessionInterfaces(true);
    // Starts true so the lookup must clear it itself, even when it finds nothing.
    bool counted = true;
    EXPECT_EQ(FindSessionInterface(kvn::IID_IKVNMEMORY, &counted), nullptr);
    EXPECT_FALSE(counted);
    EXPECT_FALSE(SessionInterfacePtr<kvn::IKVNMemory>(kvn::IID_IKVNMEMORY));
}

TEST_F(SessionInterfacesTest, ShutdownForgetsWhatTheLastHostHad) {
    {
        vdptest::TestHost first({.plugIns = {vdptest::kMemoryPlugIn}});
        KeepSessionInterfaces(true);
        EXPECT_TRUE(SessionInterfacePtr<kvn::IKVNMemory>(kvn::IID_IKVNMEMORY));
        // Turned off while the first host still lives; turning it on again under a host without
        // the service must hand out nothing from the first host.
        KeepSessionInterfaces(false);
    }
    // A host without the service: nothing of the first one's is handed out.
    vdptest::TestHost second({});
    KeepSessionInterfaces(true);
    EXPECT_FALSE(SessionInterfacePtr<kvn::IKVNMemory>(kvn::IID_IKVNMEMORY));
}

TEST_F(SessionInterfacesTest, ACallSitesSlotServesOnlyItsOwnSpan) {
    // Declared outside both hosts' scopes, so one slot is used in both spans.
    KeptInterfaceSlot slot;
    {
        vdptest::TestHost first({.plugIns = {vdptest::kMemoryPlugIn}});
        KeepSessionInterfaces(true);
        bool counted = true;
        host::IPMUnknown* found = FindSessionInterface(kvn::IID_IKVNMEMORY, &counted, &slot);
        ASSERT_NE(found, nullptr);
        // The first kept lookup stores the object in the caller's slot; the next lookup with that
        // slot returns it uncounted.
        EXPECT_EQ(slot.object, found);
        EXPECT_EQ(FindSessionInterface(kvn::IID_IKVNMEMORY, &counted, &slot), found);
        EXPECT_FALSE(counted);
        KeepSessionInterfaces(false);
        // Outside the span the slot is not trusted: a fresh, counted lookup.
        host::IPMUnknown* fresh = FindSessionInterface(kvn::IID_IKVNMEMORY, &counted, &slot);
        EXPECT_TRUE(counted);
        // Released only when a counted reference actually came back.
        if (fresh != nullptr) fresh->Release();
    }
    vdptest::TestHost second({});
    KeepSessionInterfaces(true);
    bool counted = true;
    // The slot still holds the first host's object, yet under the second host, which lacks the
    // service, the lookup returns null.
    EXPECT_EQ(FindSessionInterface(kvn::IID_IKVNMEMORY, &counted, &slot), nullptr);
}

}  // namespace
