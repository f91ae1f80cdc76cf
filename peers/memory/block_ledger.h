// The bookkeeping behind the family's session memory service: every block the
// service handed out and has not taken back, with the exact size asked for.
//
// Plug-ins of the family free each other's blocks, so the ledger, not the
// caller, decides whether a pointer is a live block. A pointer it does not know
// (freed already, or never handed out) is counted and left alone: a stray free
// from one plug-in must not take down the others sharing the process.
#pragma once

#include <cstdint>
#include <cstddef>
#include <unordered_map>

namespace kvn_memory {

class BlockLedger {
public:
    BlockLedger() = default;
    BlockLedger(const BlockLedger&) = delete;
    BlockLedger& operator=(const BlockLedger&) = delete;

    // A block of exactly `size` bytes (0 allowed) or null.
    void* Allocate(uint32_t size);
    // The size asked for at allocation; 0 for null or a pointer that is not a live block.
    uint32_t Size(const void* block) const;
    // The block moved to `newSize` bytes, leading bytes kept; the old pointer is
    // then dead. Null (the old block stays live and untouched) when the block is
    // not live or the allocation fails.
    void* Resize(void* block, uint32_t newSize);
    // Null is ignored; a pointer that is not a live block is counted as a bad free.
    void Free(void* block);

    int32_t LiveBlocks() const { return static_cast<int32_t>(live_.size()); }
    int32_t BadFrees() const { return badFrees_; }

    // Fault injection, counted in allocation attempts from now (Allocate and
    // Resize both count); n <= 0 switches the rule off.
    void FailAllocation(int32_t n);
    void FailAllocationsFrom(int32_t n);

private:
    bool NextAllocationFails();

    // Live block => size asked for. Looked up by pointer, so memory behind a
    // pointer the ledger does not own is never read.
    std::unordered_map<const void*, uint32_t> live_;
    int32_t badFrees_ = 0;
    // Allocation attempts so far; the fault rules are absolute attempt numbers
    // (0 = rule off) so that setting one never depends on the other.
    uint64_t attempts_ = 0;
    uint64_t failOnceAt_ = 0;
    uint64_t failFromAt_ = 0;
};

// The one ledger of this process: every plug-in reaches the same service
// through the session, so all of them share it.
BlockLedger& TheLedger();

}  // namespace kvn_memory
