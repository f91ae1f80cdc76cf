// The family's memory service as every plug-in sees it through the session.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/session.h"
#include "kvn/memory_service.h"
#include "support/test_host.h"

namespace {

// A test host loaded with only the memory plug-in.
vdptest::TestHostOptions WithMemoryService() {
    vdptest::TestHostOptions options;
    options.plugIns = {vdptest::kMemoryPlugIn};
    return options;
}

class MemoryServiceTest : public ::testing::Test {
protected:
    // Baselines taken here let each test count only the blocks and bad frees it causes itself.
    void SetUp() override {
        ASSERT_TRUE(memory_);
        ASSERT_TRUE(control_);
        liveAtStart_ = control_->LiveBlocks();
        badAtStart_ = control_->BadFrees();
    }
    void TearDown() override {
        // Both fault rules are turned off, 0 disabling each, before the leak check.
        control_->FailAllocation(0);
        control_->FailAllocationsFrom(0);
        EXPECT_EQ(LiveDelta(), 0) << "the test left blocks behind";
    }

    int32_t LiveDelta() const { return control_->LiveBlocks() - liveAtStart_; }
    int32_t BadFreeDelta() const { return control_->BadFrees() - badAtStart_; }

    // A second, separately queried reference: how another plug-in reaches the service.
    static host::InterfacePtr<kvn::IKVNMemory> OtherPlugInsView() {
        // A new InterfacePtr queried from the session, separate from memory_, as a peer plug-in
        // would get it.
        return host::InterfacePtr<kvn::IKVNMemory>(host::GetExecutionContextSession(), kvn::IID_IKVNMEMORY);
    }

    // Declared first so the host exists before memory_ and control_ query its session: members are
    // initialised in declaration order, and the asserts in SetUp catch a failed query.
    vdptest::TestHost host_{WithMemoryService()};
    host::InterfacePtr<kvn::IKVNMemory> memory_{host::GetExecutionContextSession(), kvn::IID_IKVNMEMORY};
    host::InterfacePtr<kvn::IKVNMemoryControl> control_{host::GetExecutionContextSession(),
                                                         kvn::IID_IKVNMEMORYCONTROL};
    int32_t liveAtStart_ = 0;
    int32_t badAtStart_ = 0;
};

// Sizes from zero up to 65,537, including each side of 8 and of 1,024.
constexpr uint32_t kSizes[] = {0, 1, 7, 8, 16, 1023, 1024, 65'537};

TEST_F(MemoryServiceTest, BothEntriesGiveExactlyTheSizeAsked) {
    for (const bool pathEntry : {false, true}) {
        for (const uint32_t size : kSizes) {
            SCOPED_TRACE(std::to_string(size) + (pathEntry ? " (path entry)" : ""));
            // Either entry must give a non-null block whose Size is exactly the request, even for
            // 0.
            void* block = pathEntry ? memory_->AllocateForPath(size) : memory_->Allocate(size);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(memory_->Size(block), size);
            EXPECT_EQ(LiveDelta(), 1);
            std::memset(block, 0xA5, size);  // every byte asked for is usable
            memory_->Free(block);
            EXPECT_EQ(LiveDelta(), 0);
        }
    }
    EXPECT_EQ(BadFreeDelta(), 0);
}

TEST_F(MemoryServiceTest, ZeroSizeBlocksAreDistinct) {
    // Zero-byte requests still return real, distinct pointers, so each can be freed on its own.
    void* a = memory_->Allocate(0);
    void* b = memory_->Allocate(0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    memory_->Free(a);
    memory_->Free(b);
}

TEST_F(MemoryServiceTest, AnotherPlugInSizesResizesAndFreesTheBlock) {
    void* block = memory_->AllocateForPath(40);
    ASSERT_NE(block, nullptr);
    // Copying 11 bytes takes the terminator too, which EXPECT_STREQ on the moved block needs.
    std::memcpy(block, "/some/path", 11);
    auto other = OtherPlugInsView();
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Size(block), 40u);
    // Resize through the other view keeps the contents, and memory_ sees the new size, so both
    // views share one set of blocks.
    void* moved = other->Resize(block, 80);
    ASSERT_NE(moved, nullptr);
    EXPECT_STREQ(static_cast<const char*>(moved), "/some/path");
    EXPECT_EQ(memory_->Size(moved), 80u);
    other->Free(moved);
    EXPECT_EQ(LiveDelta(), 0);
    EXPECT_EQ(BadFreeDelta(), 0);
}

TEST_F(MemoryServiceTest, BadFreesAreCountedAndIgnored) {
    void* kept = memory_->Allocate(16);
    // Freed at once, so this pointer is a double free below.
    void* freed = memory_->Allocate(16);
    memory_->Free(freed);
    int onStack = 0;
    std::vector<uint8_t> onHeap(8);
    struct Case {
        const char* what;
        void* pointer;
        int32_t counted;
    };
    // Null is accepted silently and not counted; each other pointer adds one bad free.
    const Case cases[] = {
        {"null", nullptr, 0},
        {"double free", freed, 1},
        {"stack address", &onStack, 1},
        {"heap memory of another allocator", onHeap.data(), 1},
        {"inside a live block", static_cast<uint8_t*>(kept) + 4, 1},
    };
    int32_t expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Size answers 0 and Resize null for any pointer that is not a live block handed out by
        // the service.
        EXPECT_EQ(memory_->Size(c.pointer), 0u);
        EXPECT_EQ(memory_->Resize(c.pointer, 32), nullptr);
        memory_->Free(c.pointer);
        expected += c.counted;
        EXPECT_EQ(BadFreeDelta(), expected);
        EXPECT_EQ(LiveDelta(), 1);  // the live block is untouched
        EXPECT_EQ(memory_->Size(kept), 16u);
    }
    memory_->Free(kept);
}

// Thousands of blocks, freed in an order unlike their making: every live one
// keeps its size and every freed one is unknown, however the blocks crowd.
TEST_F(MemoryServiceTest, ManyBlocksFreedOutOfOrderStayTracked) {
    // Sizes cycle through 0 to 96, i % 97, so the check below can recompute each block's size from
    // its index.
    constexpr uint32_t kBlocks = 5'000;
    std::vector<void*> blocks;
    for (uint32_t i = 0; i < kBlocks; ++i) {
        blocks.push_back(memory_->Allocate(i % 97));
        ASSERT_NE(blocks.back(), nullptr);
    }
    std::vector<bool> freed(kBlocks, false);
    // Steps 0 to 2,499 free half the blocks: step 0 frees index 0, step 1 frees 2,919, step 2
    // frees 838.
    for (uint32_t step = 0; step < kBlocks / 2; ++step) {
        const uint32_t i = (step * 7919u) % kBlocks;  // a permutation: 7919 is prime to 5,000
        memory_->Free(blocks[i]);
        freed[i] = true;
    }
    // 5,000 − 2,500 = 2,500 blocks stay live.
    EXPECT_EQ(LiveDelta(), static_cast<int32_t>(kBlocks - kBlocks / 2));
    for (uint32_t i = 0; i < kBlocks; ++i) {
        if (!freed[i]) {
            ASSERT_EQ(memory_->Size(blocks[i]), i % 97) << i;
        }
    }
    EXPECT_EQ(BadFreeDelta(), 0);
    // The rest are freed so TearDown's leak check finds none left.
    for (uint32_t i = 0; i < kBlocks; ++i)
        if (!freed[i]) memory_->Free(blocks[i]);
    EXPECT_EQ(BadFreeDelta(), 0);
}

TEST_F(MemoryServiceTest, ResizeKeepsTheLeadingBytes) {
    struct Case {
        uint32_t from;
        uint32_t to;
    };
    // Growing, shrinking, the same size, down to zero and up from zero.
    const Case cases[] = {{16, 4096}, {4096, 16}, {100, 100}, {10, 0}, {0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        auto* block = static_cast<uint8_t*>(memory_->Allocate(c.from));
        ASSERT_NE(block, nullptr);
        // Byte i holds i × 7 cut to 8 bits, so a shifted or lost byte shows.
        for (uint32_t i = 0; i < c.from; ++i) block[i] = static_cast<uint8_t>(i * 7);
        auto* moved = static_cast<uint8_t*>(memory_->Resize(block, c.to));
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(memory_->Size(moved), c.to);
        // Only the leading min(from, to) bytes must survive; bytes gained by growing are not
        // checked.
        for (uint32_t i = 0; i < std::min(c.from, c.to); ++i) ASSERT_EQ(moved[i], static_cast<uint8_t>(i * 7)) << i;
        // Resize replaces the block rather than adding one.
        EXPECT_EQ(LiveDelta(), 1);
        memory_->Free(moved);
    }
    EXPECT_EQ(BadFreeDelta(), 0);
}

// A freed block may serve the next allocation of a like size: the new block
// has its own size, every byte of it is usable, it resizes like any other, and
// the old pointer stays a bad free.
TEST_F(MemoryServiceTest, AFreedBlockServesALaterSizeOfItsOwn) {
    struct Case {
        uint32_t first;
        uint32_t then;
    };
    // Each pair frees a block of the first size, then asks for the second, which is smaller,
    // larger or the same.
    const Case cases[] = {{1, 16}, {16, 0}, {17, 32}, {40, 33}, {1072, 1080}, {2048, 2033}, {3000, 3000}};
    int32_t badFrees = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.then));
        auto* first = static_cast<uint8_t*>(memory_->Allocate(c.first));
        ASSERT_NE(first, nullptr);
        std::memset(first, 0x5A, c.first);
        memory_->Free(first);
        // Through the path entry, which may be served from the block just freed.
        auto* then = static_cast<uint8_t*>(memory_->AllocateForPath(c.then));
        ASSERT_NE(then, nullptr);
        EXPECT_EQ(memory_->Size(then), c.then);
        for (uint32_t i = 0; i < c.then; ++i) then[i] = static_cast<uint8_t>(i * 3);
        auto* moved = static_cast<uint8_t*>(memory_->Resize(then, c.then + 5'000));
        ASSERT_NE(moved, nullptr);
        for (uint32_t i = 0; i < c.then; ++i) ASSERT_EQ(moved[i], static_cast<uint8_t>(i * 3)) << i;
        memory_->Free(moved);
        // first was freed above, so freeing it again must count one more bad free even if its
        // address was handed out again.
        memory_->Free(first);
        EXPECT_EQ(BadFreeDelta(), ++badFrees);
        EXPECT_EQ(LiveDelta(), 0);
    }
}

TEST_F(MemoryServiceTest, FailedResizeLeavesTheOldBlock) {
    auto* block = static_cast<char*>(memory_->Allocate(6));
    std::memcpy(block, "kept!", 6);
    // The next allocation attempt fails, and Resize needs one to grow the block.
    control_->FailAllocation(1);
    // A failed Resize returns null and leaves the block with its old size and contents.
    EXPECT_EQ(memory_->Resize(block, 600), nullptr);
    EXPECT_EQ(memory_->Size(block), 6u);
    EXPECT_STREQ(block, "kept!");
    memory_->Free(block);
    EXPECT_EQ(BadFreeDelta(), 0);
}

// One row per rule: which of the next allocation attempts fail ('x') or succeed ('.').
struct FaultCase {
    const char* name;
    // Fails only the nth attempt from now, 1 being the next; 0 or less turns it off.
    int32_t failAllocation;
    // Fails every attempt from the nth on; 0 or less turns it off.
    int32_t failFrom;
    const char* outcomes;
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class MemoryServiceFaultTest : public MemoryServiceTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(MemoryServiceFaultTest, FailsExactlyTheNamedAttempts) {
    const FaultCase& c = GetParam();
    control_->FailAllocation(c.failAllocation);
    control_->FailAllocationsFrom(c.failFrom);
    std::vector<void*> blocks;
    std::string seen;
    // One allocation per character, so the outcome string also sets how many attempts are made.
    for (size_t i = 0; c.outcomes[i] != '\0'; ++i) {
        // Alternate the entries: both draw on the same attempts.
        void* block = (i % 2 == 0) ? memory_->Allocate(32) : memory_->AllocateForPath(32);
        seen += block != nullptr ? '.' : 'x';
        if (block != nullptr) blocks.push_back(block);
    }
    EXPECT_EQ(seen, c.outcomes);
    // Only the successful attempts hold blocks, and each is freed below.
    EXPECT_EQ(LiveDelta(), static_cast<int32_t>(blocks.size()));
    for (void* block : blocks) memory_->Free(block);
}

// BothRules traced: attempt 2 fails by failAllocation and attempts 4 and 5 by failFrom, giving
// ".x.xx".
INSTANTIATE_TEST_SUITE_P(Rules, MemoryServiceFaultTest,
                         ::testing::Values(FaultCase{"Off", 0, 0, "....."},
                                           FaultCase{"NextOnly", 1, 0, "x...."},
                                           FaultCase{"ThirdOnly", 3, 0, "..x.."},
                                           FaultCase{"FromSecond", 0, 2, ".xxxx"},
                                           FaultCase{"FromFirst", 0, 1, "xxxxx"},
                                           FaultCase{"NegativeIsOff", -2, -1, "....."},
                                           FaultCase{"BothRules", 2, 4, ".x.xx"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MemoryServiceTest, SwitchingFaultInjectionOffRestoresAllocation) {
    // From the first attempt on, every allocation fails until the rule is set back to 0.
    control_->FailAllocationsFrom(1);
    EXPECT_EQ(memory_->Allocate(8), nullptr);
    control_->FailAllocationsFrom(0);
    void* block = memory_->Allocate(8);
    EXPECT_NE(block, nullptr);
    memory_->Free(block);
}

}  // namespace
