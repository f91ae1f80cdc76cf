// Blocks, handles, the handle buffer and the byte utilities over the family's
// memory service, with the old runtime's result codes and last memory error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/memory_runtime.h"
#include "host/session.h"
#include "kvn/memory_service.h"
#include "support/test_host.h"

namespace {

using HandleOwner = std::unique_ptr<void*, decltype(&FreeHandle)>;

// The deleter runs only for a non-null handle, so wrapping a failed AllocHandle result is
// harmless; a live handle gives back both its master and its data block when the owner goes out of
// scope.
HandleOwner OwnHandle(MemHandle handle) { return HandleOwner(handle, &FreeHandle); }

// Copies the bytes into a new handle through HandleFromBytes. A failure is reported without
// stopping the test, and the owner then holds null.
HandleOwner HandleHolding(std::string_view bytes) {
    MemHandle handle = nullptr;
    EXPECT_EQ(HandleFromBytes(bytes.data(), &handle, static_cast<int32_t>(bytes.size())), kNoErr);
    return OwnHandle(handle);
}

// Dereferences the master pointer to reach the data block and reads exactly HandleSize bytes from
// it, so embedded zero bytes are kept. The handle must be non-null.
std::string HandleBytes(MemHandle handle) {
    return std::string(static_cast<const char*>(*handle), static_cast<size_t>(HandleSize(handle)));
}

// Frees a handle buffer's handle at the end of a test, whatever the test left in it.
struct BufferOwner {
    // Handle and byte count are filled in by AppendToHandleBuffer. A buffer that was never
    // appended to, or that was emptied by a failure, keeps a null handle, which FreeHandle
    // ignores.
    HandleBuffer buffer;
    ~BufferOwner() { FreeHandle(buffer.handle); }
};

// Only the memory plug-in is loaded, so the session offers the memory service and its control
// interface, and nothing more.
vdptest::TestHostOptions WithMemoryService() {
    vdptest::TestHostOptions options;
    options.plugIns = {vdptest::kMemoryPlugIn};
    return options;
}

// Every test runs against a fresh host. Leaks and stray frees are measured as differences from the
// service's counters taken in SetUp, so blocks the host itself holds do not count.
class MemoryRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(control_) << "the memory service did not load";
        liveAtStart_ = control_->LiveBlocks();
        badAtStart_ = control_->BadFrees();
        // Each test starts with kNoErr as the last memory error, so expectations of kNoErr are not
        // satisfied by chance.
        ClearMemError();
    }
    void TearDown() override {
        // Both failure injections are reset with 0, so a failure a test armed but never consumed
        // cannot hit the next test's allocations.
        control_->FailAllocation(0);
        control_->FailAllocationsFrom(0);
        // The check runs after the test body has destroyed its owners, so anything still live here
        // was lost by the runtime or by the test.
        EXPECT_EQ(LiveDelta(), 0) << "the test left blocks behind";
    }

    // One block counts 1. A handle counts 2, its master and its data block.
    int32_t LiveDelta() const { return control_->LiveBlocks() - liveAtStart_; }
    int32_t BadFreeDelta() const { return control_->BadFrees() - badAtStart_; }
    // The n-th allocation from now fails (1 = the next).
    void FailAllocation(int32_t n) { control_->FailAllocation(n); }

    // host_ is declared before control_, so the host and its session exist before control_ queries
    // the session. On destruction the interface is released first, while the host is still alive.
    vdptest::TestHost host_{WithMemoryService()};
    host::InterfacePtr<kvn::IKVNMemoryControl> control_{host::GetExecutionContextSession(),
                                                         kvn::IID_IKVNMEMORYCONTROL};
    int32_t liveAtStart_ = 0;
    int32_t badAtStart_ = 0;
};

// --- Blocks ----------------------------------------------------------------

TEST_F(MemoryRuntimeTest, BlocksOfEitherEntryAreSizedAndFreedAlike) {
    // Size 0 is included: an empty block is still a real allocation with its own size and must be
    // freed like any other.
    for (const uint32_t size : {0u, 1u, 255u, 4096u}) {
        SCOPED_TRACE(size);
        BlockOwner first(AllocBlock(size));
        BlockOwner path(AllocBlock2(size));
        ASSERT_TRUE(first);
        ASSERT_TRUE(path);
        EXPECT_EQ(BlockSize(first.get()), size);
        EXPECT_EQ(BlockSize(path.get()), size);
        // This stays 2 on every pass because the previous iteration's owners freed their blocks at
        // the end of the loop body.
        EXPECT_EQ(LiveDelta(), 2);
    }
    EXPECT_EQ(BadFreeDelta(), 0);
}

// The service counts a second free of the same block and a free of memory it never handed out as
// bad frees. Neither crashes, and neither changes the last error.
TEST_F(MemoryRuntimeTest, StrayFreesAreCountedByTheServiceAndHarmless) {
    MemoryBlock block = AllocBlock(8);
    FreeBlock(block);
    FreeBlock(block);  // double free
    int onStack = 0;
    FreeBlock(&onStack);  // never from the service
    FreeBlock(nullptr);   // ignored, not counted
    // Two bad frees: the double free and the stack address. The null free is not counted.
    EXPECT_EQ(BadFreeDelta(), 2);
    // kNoErr here comes from the null FreeBlock, which sets 0 per the table below, not from the
    // bad frees.
    EXPECT_EQ(LastMemError(), kNoErr);
}

// What each operation leaves in the last memory error when it was -108 before.
struct ErrorEffectCase {
    const char* name;
    // Only the AllocBlock entries return a block; it is handed to a BlockOwner in the loop so it
    // is freed after the check.
    std::function<MemoryBlock()> operation;  // returns a block to free after the check, or null
    int16_t errorAfter;
};

// For each case, one failing allocation puts kMemFullErr into the last error first. The operation
// then either overwrites it with 0 or leaves it. For example, AllocBlock2 succeeds but keeps
// kMemFullErr, while AllocBlock resets it.
TEST_F(MemoryRuntimeTest, OperationsSetOrKeepTheLastErrorAsDocumented) {
    const ErrorEffectCase cases[] = {
        {"AllocBlock sets 0", [] { return AllocBlock(4); }, kNoErr},
        {"AllocBlock2 keeps it", [] { return AllocBlock2(4); }, kMemFullErr},
        {"BlockSize sets 0", [] { (void)BlockSize(nullptr); return nullptr; }, kNoErr},
        {"FreeBlock of null sets 0", [] { FreeBlock(nullptr); return nullptr; }, kNoErr},
        {"FreeHandle of null sets 0", [] { FreeHandle(nullptr); return nullptr; }, kNoErr},
        {"HandleSize of null sets 0", [] { (void)HandleSize(nullptr); return nullptr; }, kNoErr},
        {"ResizeHandle of null sets 0", [] { ResizeHandle(nullptr, 4); return nullptr; }, kNoErr},
        {"LastMemError keeps it", [] { (void)LastMemError(); return nullptr; }, kMemFullErr},
        {"ClearMemError sets 0", [] { ClearMemError(); return nullptr; }, kNoErr},
        {"CopyBytes keeps it", [] { char a[2]{}, b[2]{}; CopyBytes(a, b, 2); return nullptr; }, kMemFullErr},
        {"CompareBytes keeps it", [] { (void)CompareBytes(true, "a", 1, "b", 1); return nullptr; }, kMemFullErr},
    };
    for (const ErrorEffectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Attempt 1 is AllocHandle's data block. Its failure is what sets kMemFullErr, and nothing
        // is left allocated.
        FailAllocation(1);
        ASSERT_EQ(AllocHandle(4), nullptr);
        ASSERT_EQ(LastMemError(), kMemFullErr);
        BlockOwner made(c.operation());
        EXPECT_EQ(LastMemError(), c.errorAfter);
    }
}

// --- Handles ---------------------------------------------------------------

TEST_F(MemoryRuntimeTest, HandleSizeIsTheSizeAsked) {
    for (const uint32_t size : {0u, 1u, 1024u, 5000u}) {
        SCOPED_TRACE(size);
        HandleOwner handle = OwnHandle(AllocHandle(size));
        ASSERT_NE(handle, nullptr);
        EXPECT_EQ(LastMemError(), kNoErr);
        EXPECT_EQ(HandleSize(handle.get()), static_cast<int32_t>(size));
        // AllocHandle makes two blocks, even for size 0.
        EXPECT_EQ(LiveDelta(), 2);  // master and data block
        handle.reset();
        EXPECT_EQ(LiveDelta(), 0);
    }
}

TEST_F(MemoryRuntimeTest, ResizeHandleKeepsTheLeadingBytes) {
    struct Case {
        uint32_t from;
        uint32_t to;
    };
    // The cases cover shrinking, growing, growing from empty, shrinking to empty and a same-size
    // resize.
    for (const Case c : {Case{16, 4}, Case{16, 64}, Case{0, 8}, Case{8, 0}, Case{100, 100}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        std::string pattern(c.from, '\0');
        // The bytes cycle through 'a' to 'z', so a shifted or truncated copy shows up as a
        // mismatch. For example, 16 -> 4 must keep "abcd".
        for (uint32_t i = 0; i < c.from; ++i) pattern[i] = static_cast<char>('a' + i % 26);
        HandleOwner handle = HandleHolding(pattern);
        ResizeHandle(handle.get(), c.to);
        EXPECT_EQ(LastMemError(), kNoErr);
        ASSERT_EQ(HandleSize(handle.get()), static_cast<int32_t>(c.to));
        // Only the shorter length is compared. For 16 -> 64 the 48 new bytes have no defined
        // content, and for 0 -> 8 nothing is compared.
        const size_t kept = std::min(c.from, c.to);
        EXPECT_EQ(HandleBytes(handle.get()).substr(0, kept), pattern.substr(0, kept));
        // Still one master and one data block: the resize replaced the data block rather than
        // adding another.
        EXPECT_EQ(LiveDelta(), 2);  // the old data block is gone
    }
}

TEST_F(MemoryRuntimeTest, HandleHelpersBuildTheExpectedBytes) {
    HandleOwner destination = HandleHolding("head");
    HandleOwner source = HandleHolding("-tail");
    // The source comes first and the destination second. The source is only read.
    EXPECT_EQ(AppendHandle(source.get(), destination.get()), kNoErr);
    EXPECT_EQ(HandleBytes(destination.get()), "head-tail");
    EXPECT_EQ(HandleBytes(source.get()), "-tail");

    // Appending a handle to itself doubles it: 9 bytes become 18, copied from the bytes as they
    // were before the append.
    EXPECT_EQ(AppendHandle(destination.get(), destination.get()), kNoErr);
    EXPECT_EQ(HandleBytes(destination.get()), "head-tailhead-tail");

    EXPECT_EQ(AppendBytesToHandle("!!", source.get(), 2), kNoErr);
    EXPECT_EQ(HandleBytes(source.get()), "-tail!!");
    // Without a source the handle grows and the caller fills the room.
    EXPECT_EQ(AppendBytesToHandle(nullptr, source.get(), 3), kNoErr);
    EXPECT_EQ(HandleSize(source.get()), 10);
    EXPECT_EQ(HandleBytes(source.get()).substr(0, 7), "-tail!!");

    // An empty byte range still yields a valid, non-null handle of size 0.
    HandleOwner empty = HandleHolding("");
    EXPECT_EQ(HandleSize(empty.get()), 0);
    EXPECT_EQ(LastMemError(), kNoErr);
}

// The resize frees the block the source points into; the bytes must still be
// the ones the caller pointed at.
TEST_F(MemoryRuntimeTest, AppendBytesFromTheHandleItselfCopiesTheOldBytes) {
    HandleOwner handle = HandleHolding("head-tail");
    // The source points 5 bytes into the handle's own data, at "tail". The result shows that those
    // 4 bytes were read as they were before the handle grew.
    EXPECT_EQ(AppendBytesToHandle(static_cast<const char*>(*handle.get()) + 5, handle.get(), 4), kNoErr);
    EXPECT_EQ(HandleBytes(handle.get()), "head-tailtail");
    // The whole 13-byte content is appended to itself, giving 26 bytes.
    EXPECT_EQ(AppendBytesToHandle(*handle.get(), handle.get(), 13), kNoErr);
    EXPECT_EQ(HandleBytes(handle.get()), "head-tailtailhead-tailtail");
}

struct CodeCase {
    const char* name;
    std::function<int16_t(MemHandle existing)> operation;
    int16_t expected;
};

// Every case runs against the same live handle. After each call its bytes must still read "keep",
// so a rejected argument leaves existing data unchanged.
TEST_F(MemoryRuntimeTest, NullAndNegativeArgumentsGiveTheirCodes) {
    HandleOwner existing = HandleHolding("keep");
    MemHandle out = nullptr;
    // A null handle to AppendBytesToHandle gives kNilHandleErr. Null or negative arguments
    // elsewhere give kParamErr.
    const CodeCase cases[] = {
        {"AppendHandle null source", [](MemHandle h) { return AppendHandle(nullptr, h); }, kParamErr},
        {"AppendHandle null destination", [](MemHandle h) { return AppendHandle(h, nullptr); }, kParamErr},
        {"AppendBytesToHandle null handle", [](MemHandle) { return AppendBytesToHandle("x", nullptr, 1); },
         kNilHandleErr},
        {"AppendBytesToHandle negative count", [](MemHandle h) { return AppendBytesToHandle("x", h, -1); },
         kParamErr},
        {"HandleFromBytes null out", [](MemHandle) { return HandleFromBytes("x", nullptr, 1); }, kParamErr},
        {"HandleFromBytes negative count", [&out](MemHandle) { return HandleFromBytes("x", &out, -5); },
         kParamErr},
        {"HandleSize of null", [](MemHandle) { return static_cast<int16_t>(HandleSize(nullptr)); }, 0},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.operation(existing.get()), c.expected);
        EXPECT_EQ(HandleBytes(existing.get()), "keep");
    }
    // A negative count is rejected before anything is written through the out pointer.
    EXPECT_EQ(out, nullptr);
    // Null handles and blocks are left alone.
    FreeBlock(nullptr);
    FreeHandle(nullptr);
    ResizeHandle(nullptr, 10);
    // The null frees and the null resize do not change the last error, which is still kNoErr from
    // SetUp. They also add no bad frees.
    EXPECT_EQ(LastMemError(), kNoErr);
    EXPECT_EQ(BadFreeDelta(), 0);
}

// Each operation meets a failing allocation (the n-th from when it starts):
// it reports -108, leaves it as the last error, keeps the old data and leaks nothing.
struct OutOfMemoryCase {
    const char* name;
    // Counts allocations from the moment the failure is armed, 1 being the operation's first
    // allocation.
    int32_t failingAttempt;
    std::function<int16_t(MemHandle existing, MemHandle other)> operation;
};

// Failing cases and ctest's test list show the case in words, not as its bytes.
void PrintTo(const OutOfMemoryCase& c, std::ostream* os) { *os << c.name; }

class MemoryRuntimeOutOfMemoryTest : public MemoryRuntimeTest,
                                     public ::testing::WithParamInterface<OutOfMemoryCase> {};

// Both handles are created before the failure is armed, so their own allocations cannot consume
// it. liveBefore is 4: two handles, each with a master and a data block.
TEST_P(MemoryRuntimeOutOfMemoryTest, ReportsAndKeepsOldData) {
    HandleOwner existing = HandleHolding("keep");
    HandleOwner other = HandleHolding("more");
    const int32_t liveBefore = LiveDelta();
    FailAllocation(GetParam().failingAttempt);
    EXPECT_EQ(GetParam().operation(existing.get(), other.get()), kMemFullErr);
    EXPECT_EQ(LastMemError(), kMemFullErr);
    EXPECT_EQ(HandleBytes(existing.get()), "keep");
    EXPECT_EQ(HandleBytes(other.get()), "more");
    // The live count is unchanged, so any block allocated before the failing one was freed again.
    EXPECT_EQ(LiveDelta(), liveBefore);
}

// Turns AllocHandle into a result code. If the handle comes back non-null, no failure occurred; it
// is freed and kNoErr returned, which fails the kMemFullErr check without leaking.
int16_t AllocHandleResult(uint32_t size) {
    MemHandle handle = AllocHandle(size);
    if (handle == nullptr) return LastMemError();
    FreeHandle(handle);
    return kNoErr;
}

int16_t HandleFromBytesResult() {
    // Priming out with a non-null value shows whether HandleFromBytes writes null on failure or
    // leaves the variable untouched.
    MemHandle out = reinterpret_cast<MemHandle>(&out);  // must come back null
    const int16_t code = HandleFromBytes("abc", &out, 3);
    if (out != nullptr) {
        FreeHandle(out);
        return kNoErr;
    }
    return code;
}

// AllocHandle and HandleFromBytes fail at the data block (attempt 1) and at the master block
// (attempt 2). Attempt 2 checks that the data block already made is freed. The other operations
// fail at their first allocation, and the parameter name becomes each test's name.
INSTANTIATE_TEST_SUITE_P(
    Operations, MemoryRuntimeOutOfMemoryTest,
    ::testing::Values(
        OutOfMemoryCase{"AllocHandleData", 1, [](MemHandle, MemHandle) { return AllocHandleResult(10); }},
        OutOfMemoryCase{"AllocHandleMaster", 2, [](MemHandle, MemHandle) { return AllocHandleResult(10); }},
        OutOfMemoryCase{"ResizeHandle", 1,
                        [](MemHandle h, MemHandle) {
                            // The operation reports its result through the last memory error,
                            // which is what the case returns.
                            ResizeHandle(h, 100);
                            return LastMemError();
                        }},
        OutOfMemoryCase{"AppendHandle", 1, [](MemHandle h, MemHandle o) { return AppendHandle(o, h); }},
        OutOfMemoryCase{"AppendBytesToHandle", 1, [](MemHandle h, MemHandle) { return AppendBytesToHandle("ab", h, 2); }},
        OutOfMemoryCase{"AppendBytesToHandleWithoutSource", 1,
                        [](MemHandle h, MemHandle) { return AppendBytesToHandle(nullptr, h, 2); }},
        OutOfMemoryCase{"HandleFromBytesData", 1, [](MemHandle, MemHandle) { return HandleFromBytesResult(); }},
        OutOfMemoryCase{"HandleFromBytesMaster", 2, [](MemHandle, MemHandle) { return HandleFromBytesResult(); }}),
    [](const auto& info) { return std::string(info.param.name); });

// AllocBlock returns null on failure yet leaves the last error at kNoErr, unlike AllocHandle.
// AllocBlock2 is only checked for the null result.
TEST_F(MemoryRuntimeTest, FailedBlockAllocationsReturnNull) {
    FailAllocation(1);
    EXPECT_EQ(AllocBlock(8), nullptr);
    EXPECT_EQ(LastMemError(), kNoErr);
    FailAllocation(1);
    EXPECT_EQ(AllocBlock2(8), nullptr);
}

// --- Handle buffer ---------------------------------------------------------

struct BufferCase {
    const char* name;
    std::vector<uint32_t> appends;
    // The expected HandleSize of the buffer's handle after each append, one entry per entry of
    // appends.
    std::vector<int32_t> blockSizes;  // after each append
};

void PrintTo(const BufferCase& c, std::ostream* os) { *os << c.name; }

class HandleBufferGrowthTest : public MemoryRuntimeTest, public ::testing::WithParamInterface<BufferCase> {};

// Each append uses its own letter, 'A' + i, so the order of the bytes is checked. used must equal
// the bytes appended so far, while the handle's size is the rounded capacity.
TEST_P(HandleBufferGrowthTest, GrowsInStepsOf1024) {
    BufferOwner owner;
    std::string expected;
    for (size_t i = 0; i < GetParam().appends.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string bytes(GetParam().appends[i], static_cast<char>('A' + i));
        ASSERT_EQ(AppendToHandleBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()), owner.buffer), kNoErr);
        expected += bytes;
        EXPECT_EQ(LastMemError(), kNoErr);
        EXPECT_EQ(HandleSize(owner.buffer.handle), GetParam().blockSizes[i]);
        ASSERT_EQ(owner.buffer.used, static_cast<int32_t>(expected.size()));
        EXPECT_EQ(HandleBytes(owner.buffer.handle).substr(0, expected.size()), expected);
    }
}

// The rounding, traced through the cases. A first append of 100 or 0 gives 1024, and a first
// append of 1024 gives 2048. 100 + 924 = 1024 fits without growth, while 100 + 925 = 1025 grows to
// 2048. 10 + 5000 = 5010 grows to 5120, five steps of 1024.
INSTANTIATE_TEST_SUITE_P(
    Appends, HandleBufferGrowthTest,
    ::testing::Values(BufferCase{"FirstAppendRoundsUp", {100}, {1024}},
                      BufferCase{"HundredThenThousand", {100, 1000}, {1024, 2048}},
                      BufferCase{"ExactRemainingRoomDoesNotGrow", {100, 924}, {1024, 1024}},
                      BufferCase{"OneByteMoreGrowsByOneStep", {100, 925}, {1024, 2048}},
                      BufferCase{"WholeStepFirst", {1024}, {2048}},
                      BufferCase{"EmptyAppend", {0, 0}, {1024, 1024}},
                      BufferCase{"LargeAppendGrowsPastIt", {10, 5000}, {1024, 5120}}),
    [](const auto& info) { return std::string(info.param.name); });

// When the buffer cannot get its first handle, or cannot grow, it is emptied. The handle becomes
// null and used becomes 0, and the old block is freed too, as LiveDelta 0 shows.
TEST_F(MemoryRuntimeTest, HandleBufferThatCannotGrowIsEmptied) {
    struct Case {
        const char* name;
        uint32_t firstAppend;  // 0: the buffer starts empty
        int32_t failingAttempt;
    };
    // An empty buffer fails at the data block (1) or the master block (2) of its first handle.
    // After 100 bytes, growing for 2000 more fails at its first allocation.
    const Case cases[] = {{"first block", 0, 1}, {"first master block", 0, 2}, {"growth", 100, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes(2000, 'x');
        HandleBuffer buffer;
        if (c.firstAppend != 0) {
            ASSERT_EQ(AppendToHandleBuffer(bytes.data(), c.firstAppend, buffer), kNoErr);
        }
        FailAllocation(c.failingAttempt);
        EXPECT_EQ(AppendToHandleBuffer(bytes.data(), 2000, buffer), kMemFullErr);
        EXPECT_EQ(buffer.handle, nullptr);
        EXPECT_EQ(buffer.used, 0);
        EXPECT_EQ(LastMemError(), kMemFullErr);
        EXPECT_EQ(LiveDelta(), 0);
    }
}

// --- Byte utilities --------------------------------------------------------

TEST(ByteCopyTest, CopiesKeepTheirArgumentOrders) {
    struct Case {
        const char* name;
        std::function<void(const char* source, char* destination)> copy;
        const char* expected;
    };
    const Case cases[] = {
        {"CopyBytes destination first", [](const char* s, char* d) { CopyBytes(d, s, 3); }, "abc..."},
        {"CopyBytes of nothing", [](const char* s, char* d) { CopyBytes(d, s, 0); }, "......"},
        {"CopyMemory source first", [](const char* s, char* d) { CopyMemory(s, d, 4); }, "abcd.."},
        {"CopyMemory of nothing", [](const char* s, char* d) { CopyMemory(s, d, 0); }, "......"},
        {"CopyMemory of a negative count", [](const char* s, char* d) { CopyMemory(s, d, -1); }, "......"},
        {"FillBytes", [](const char*, char* d) { FillBytes(d + 1, '*', 2); }, ".**..."},
        {"ZeroBytes", [](const char*, char* d) { ZeroBytes(d + 4, 2); }, "....\0\0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const char source[] = "abcdef";
        char destination[] = "......";
        c.copy(source, destination);
        EXPECT_EQ(std::memcmp(destination, c.expected, 6), 0) << std::string(destination, 6);
    }
}

// Both copies behave like memmove. CopyBytes puts "abcd" at offset 1, giving "aabcdf". CopyMemory
// reads "bcde" from offset 1 and writes it at offset 0, giving "bcdeef".
TEST(ByteCopyTest, OverlappingRangesCopyAsIfThroughABuffer) {
    char forward[] = "abcdef";
    CopyBytes(forward + 1, forward, 4);
    EXPECT_STREQ(forward, "aabcdf");
    char backward[] = "abcdef";
    CopyMemory(backward + 1, backward, 4);
    EXPECT_STREQ(backward, "bcdeef");
}

struct FindCase {
    const char* name;
    // A non-null buffer is read only up to length, not up to its terminator.
    const char* buffer;  // null: a null buffer
    int32_t length;
    const char* pattern;  // null: a null pattern
    int32_t patternLength;
    bool found;
};

void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }

class FindBytesTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindBytesTest, FindsThePatternAnywhere) {
    const FindCase& c = GetParam();
    EXPECT_EQ(FindBytes(c.buffer, c.length, c.pattern, c.patternLength), c.found);
}

// By these cases, an empty pattern or a null pattern counts as found. A null buffer counts as
// found whenever its length is at least the pattern's, and as not found when shorter. A length of
// 10 cuts "world" in "hello world" short, so it is not found.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindBytesTest,
    ::testing::Values(FindCase{"AtTheStart", "hello", 5, "he", 2, true},
                      FindCase{"AtTheVeryEnd", "hello world", 11, "world", 5, true},
                      FindCase{"Absent", "hello", 5, "xyz", 3, false},
                      FindCase{"PatternLongerThanBuffer", "abc", 3, "abcd", 4, false},
                      FindCase{"WholeBuffer", "abc", 3, "abc", 3, true},
                      FindCase{"AfterAPartialMatch", "aaab", 4, "aab", 3, true},
                      FindCase{"BeyondTheLengthGiven", "hello world", 10, "world", 5, false},
                      FindCase{"CaseMatters", "Hello", 5, "hello", 5, false},
                      FindCase{"EmptyPattern", "abc", 3, "", 0, true},
                      FindCase{"EmptyPatternInEmptyBuffer", "", 0, "", 0, true},
                      FindCase{"NullBufferLongEnough", nullptr, 3, "ab", 2, true},
                      FindCase{"NullBufferTooShort", nullptr, 1, "ab", 2, false},
                      FindCase{"NullPattern", "abc", 3, nullptr, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

struct CompareCase {
    const char* name;
    bool exact;
    const char* a;  // null: a null range
    const char* b;
    int16_t expected;
};

void PrintTo(const CompareCase& c, std::ostream* os) { *os << c.name; }

class CompareBytesTest : public ::testing::TestWithParam<CompareCase> {};

// The result is only -1, 0 or 1. A null range is given length 3, so the null cases are not also
// empty-range cases.
TEST_P(CompareBytesTest, OrdersLikeTheOldRuntime) {
    const CompareCase& c = GetParam();
    const auto length = [](const char* s) { return s != nullptr ? static_cast<int32_t>(std::strlen(s)) : 3; };
    EXPECT_EQ(CompareBytes(c.exact, c.a, length(c.a), c.b, length(c.b)), c.expected);
}

// Without exact only 'A' to 'Z' are folded. So "[" (0x5B) is below the folded 'a' (0x61), giving
// -1, but above 'A' (0x41) when exact, giving 1. Bytes compare as unsigned, so 0xFF beats 0x01,
// and a proper prefix sorts first.
INSTANTIATE_TEST_SUITE_P(Cases, CompareBytesTest,
                         ::testing::Values(CompareCase{"FoldedEqual", false, "abc", "ABC", 0},
                                           CompareCase{"ExactLowerIsAbove", true, "abc", "ABC", 1},
                                           CompareCase{"ExactEqual", true, "abc", "abc", 0},
                                           CompareCase{"ShorterFirst", false, "ab", "abc", -1},
                                           CompareCase{"ShorterFirstExact", true, "ab", "abc", -1},
                                           CompareCase{"LongerFirst", false, "abc", "ab", 1},
                                           CompareCase{"BothEmpty", true, "", "", 0},
                                           CompareCase{"FirstDifferenceDecides", true, "abd", "abcz", 1},
                                           CompareCase{"LowerByte", true, "abc", "abd", -1},
                                           CompareCase{"BytesAreUnsigned", true, "\xFF", "\x01", 1},
                                           CompareCase{"OnlyCapitalsFold", false, "[", "A", -1},
                                           CompareCase{"OnlyCapitalsFoldExact", true, "[", "A", 1},
                                           CompareCase{"NullFirst", true, nullptr, "abc", 0},
                                           CompareCase{"NullSecond", true, "abc", nullptr, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Platform readings -----------------------------------------------------

TEST(PhysicalMemoryTest, IsNeverNegative) { EXPECT_GE(AvailablePhysicalMemory(), 0); }

// Values up to 2^31 - 1 pass through unchanged. 2^31 and anything above, up to the uint64 maximum,
// saturate to the int32 maximum instead of wrapping to a negative value.
TEST(PhysicalMemoryTest, LargeReadingsAreCappedAtTheInt32Maximum) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        uint64_t bytes;
        int32_t expected;
    };
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{2'147'483'647, kMax}, Case{2'147'483'648, kMax},
                         Case{8ull << 30, kMax}, Case{std::numeric_limits<uint64_t>::max(), kMax}}) {
        EXPECT_EQ(CapByteCount(c.bytes), c.expected) << c.bytes;
    }
}

TEST_F(MemoryRuntimeTest, CurrentTimeIsTheHostsClock) {
    // The first value is the host clock's own reading. The others set it to 0, 10^9 and the int32
    // maximum, which still fits the 32-bit result.
    for (const int64_t seconds : {host_->WallSeconds(), int64_t{0}, int64_t{1'000'000'000}, int64_t{2'147'483'647}}) {
        SCOPED_TRACE(seconds);
        host_->SetWallSeconds(seconds);
        int32_t stored = -1;
        // The same time is both returned and stored through the pointer. The call at 510 checks
        // that the pointer can be omitted.
        EXPECT_EQ(CurrentTime32(&stored), seconds);
        EXPECT_EQ(stored, seconds);
        EXPECT_EQ(CurrentTime32(), seconds);
    }
}

// --- Service lifetime ------------------------------------------------------

TEST_F(MemoryRuntimeTest, EveryOperationReleasesTheService) {
    // The audit is taken after the fixture holds its control interface. Any difference at the end
    // means one of the calls kept a reference to the service.
    const std::vector<std::string> before = host_->Audit();  // the fixture's own control reference
    HandleOwner handle = HandleHolding("abc");
    ResizeHandle(handle.get(), 10);
    EXPECT_EQ(AppendBytesToHandle("d", handle.get(), 1), kNoErr);
    BufferOwner owner;
    EXPECT_EQ(AppendToHandleBuffer("xyz", 3, owner.buffer), kNoErr);
    BlockOwner block(AllocBlock2(5));
    EXPECT_EQ(BlockSize(block.get()), 5u);
    // The block is freed before the audit, so its free is part of what is compared. The handle and
    // buffer are still alive, so only service references are compared, not blocks.
    block.reset();
    EXPECT_EQ(host_->Audit(), before);
}

// Without a host, before the session exists, or without the service: nothing
// is allocated, sizes are 0 and frees do nothing.
enum class Missing { kHost, kSession, kService };

void PrintTo(Missing missing, std::ostream* os) {
    *os << (missing == Missing::kHost ? "no host" : missing == Missing::kSession ? "no session" : "no memory service");
}

// Each parameter removes one layer. kHost builds no TestHost at all. kSession builds one whose
// startup is not run. kService builds a session that withholds the memory interface, while the
// control interface stays available.
class MemoryRuntimeWithoutServiceTest : public ::testing::TestWithParam<Missing> {
protected:
    void SetUp() override {
        if (GetParam() == Missing::kHost) return;
        vdptest::TestHostOptions options = WithMemoryService();
        if (GetParam() == Missing::kSession) options.startup = false;
        if (GetParam() == Missing::kService) options.withheldSessionInterfaces = {kvn::IID_IKVNMEMORY};
        host_ = std::make_unique<vdptest::TestHost>(std::move(options));
    }
    std::unique_ptr<vdptest::TestHost> host_;
};

TEST_P(MemoryRuntimeWithoutServiceTest, AllocatesNothingAndFreesNothing) {
    // The fake handle is a stack pointer to stack bytes. Nothing may free, resize or write it, and
    // the final checks confirm that both the master pointer and the bytes are unchanged.
    char data[4] = {'a', 'b', 'c', 'd'};
    void* master = data;
    const MemHandle fake = &master;

    EXPECT_EQ(AllocBlock(8), nullptr);
    EXPECT_EQ(AllocBlock2(8), nullptr);
    EXPECT_EQ(BlockSize(data), 0u);
    FreeBlock(data);
    FreeHandle(fake);
    EXPECT_EQ(HandleSize(fake), 0);

    // Without the service, handle operations report kMemFullErr, while the block calls above just
    // return null or 0.
    EXPECT_EQ(AllocHandle(8), nullptr);
    EXPECT_EQ(LastMemError(), kMemFullErr);
    ResizeHandle(fake, 16);
    EXPECT_EQ(LastMemError(), kMemFullErr);
    EXPECT_EQ(master, static_cast<void*>(data));

    MemHandle out = nullptr;
    EXPECT_EQ(HandleFromBytes("abc", &out, 3), kMemFullErr);
    EXPECT_EQ(out, nullptr);
    HandleBuffer buffer;
    // A buffer that gets no service stays empty, as when a real allocation fails.
    EXPECT_EQ(AppendToHandleBuffer("abc", 3, buffer), kMemFullErr);
    EXPECT_EQ(buffer.handle, nullptr);
    EXPECT_EQ(std::string_view(data, 4), "abcd");
}

INSTANTIATE_TEST_SUITE_P(Missing, MemoryRuntimeWithoutServiceTest,
                         ::testing::Values(Missing::kHost, Missing::kSession, Missing::kService),
                         [](const auto& info) {
                             // The names match the enumerators. The trailing return covers any
                             // value the switch does not list.
                             switch (info.param) {
                                 case Missing::kHost: return std::string("NoHost");
                                 case Missing::kSession: return std::string("NoSession");
                                 case Missing::kService: return std::string("NoService");
                             }
                             return std::string();
                         });

}  // namespace
