#include "block_ledger.h"

#include <cstdlib>
#include <new>
#include <utility>

namespace kvn_memory {

namespace {

// malloc(0) may give null, which callers would take for failure; a zero-size
// block still needs an address of its own.
size_t StorageBytes(uint32_t size) { return size != 0 ? size : 1; }

uint64_t AttemptFromNow(uint64_t attempts, int32_t n) {
    return n > 0 ? attempts + static_cast<uint64_t>(n) : 0;
}

}  // namespace

BlockLedger& TheLedger() {
    static BlockLedger ledger;
    return ledger;
}

bool BlockLedger::NextAllocationFails() {
    ++attempts_;
    if (failOnceAt_ != 0 && attempts_ == failOnceAt_) {
        failOnceAt_ = 0;
        return true;
    }
    return failFromAt_ != 0 && attempts_ >= failFromAt_;
}

void* BlockLedger::Allocate(uint32_t size) {
    if (NextAllocationFails()) return nullptr;
    void* block = std::malloc(StorageBytes(size));
    if (block == nullptr) return nullptr;
    try {
        live_.emplace(block, size);
    } catch (const std::bad_alloc&) {
        std::free(block);
        return nullptr;
    }
    return block;
}

uint32_t BlockLedger::Size(const void* block) const {
    const auto it = live_.find(block);
    return it != live_.end() ? it->second : 0;
}

void* BlockLedger::Resize(void* block, uint32_t newSize) {
    const auto it = live_.find(block);
    if (it == live_.end()) return nullptr;
    if (NextAllocationFails()) return nullptr;
    void* moved = std::realloc(block, StorageBytes(newSize));
    if (moved == nullptr) return nullptr;  // realloc left the old block as it was
    // The map's node is reused for the moved block: nothing to allocate.
    auto node = live_.extract(it);
    node.key() = moved;
    node.mapped() = newSize;
    live_.insert(std::move(node));
    return moved;
}

void BlockLedger::Free(void* block) {
    if (block == nullptr) return;
    const auto it = live_.find(block);
    if (it == live_.end()) {
        ++badFrees_;
        return;
    }
    live_.erase(it);
    std::free(block);
}

void BlockLedger::FailAllocation(int32_t n) { failOnceAt_ = AttemptFromNow(attempts_, n); }

void BlockLedger::FailAllocationsFrom(int32_t n) { failFromAt_ = AttemptFromNow(attempts_, n); }

}  // namespace kvn_memory
