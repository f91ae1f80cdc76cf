#include "block_ledger.h"

#include <cstdlib>

namespace kvn_memory {

namespace {

// malloc(0) may give null, which callers would take for failure; a zero-size
// block still needs an address of its own.
size_t StorageBytes(uint32_t size) { return size != 0 ? size : 1; }

constexpr size_t kFirstTableSize = 1024;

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
    live_.Insert(block, size);
    return block;
}

uint32_t BlockLedger::Size(const void* block) const {
    const LiveTable::Entry* entry = live_.Find(block);
    return entry != nullptr ? entry->size : 0;
}

void* BlockLedger::Resize(void* block, uint32_t newSize) {
    LiveTable::Entry* entry = live_.Find(block);
    if (entry == nullptr) return nullptr;
    if (NextAllocationFails()) return nullptr;
    void* moved = std::realloc(block, StorageBytes(newSize));
    if (moved == nullptr) return nullptr;  // realloc left the old block as it was
    live_.Erase(entry);
    live_.Insert(moved, newSize);
    return moved;
}

void BlockLedger::Free(void* block) {
    if (block == nullptr) return;
    LiveTable::Entry* entry = live_.Find(block);
    if (entry == nullptr) {
        ++badFrees_;
        return;
    }
    live_.Erase(entry);
    std::free(block);
}

size_t BlockLedger::LiveTable::Home(const void* block) const {
    // Blocks are at least 16-byte aligned: the low bits say nothing.
    const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(block)) >> 4;
    return static_cast<size_t>(bits * 0x9E3779B97F4A7C15ull >> 20) & (entries_.size() - 1);
}

BlockLedger::LiveTable::Entry* BlockLedger::LiveTable::Find(const void* block) {
    if (block == nullptr || entries_.empty()) return nullptr;
    const size_t mask = entries_.size() - 1;
    for (size_t i = Home(block);; i = (i + 1) & mask) {
        Entry& e = entries_[i];
        if (e.block == block) return &e;
        if (e.block == nullptr) return nullptr;
    }
}

void BlockLedger::LiveTable::Insert(const void* block, uint32_t size) {
    // At most three quarters full, so every probe meets a free place.
    if ((count_ + 1) * 4 > entries_.size() * 3) Grow();
    const size_t mask = entries_.size() - 1;
    for (size_t i = Home(block);; i = (i + 1) & mask) {
        Entry& e = entries_[i];
        if (e.block == block) {
            e.size = size;
            return;
        }
        if (e.block == nullptr) {
            e = Entry{block, size};
            ++count_;
            return;
        }
    }
}

void BlockLedger::LiveTable::Erase(Entry* entry) {
    // Later entries of the same run move back into the gap, so that no
    // probe stops early at it.
    const size_t mask = entries_.size() - 1;
    size_t gap = static_cast<size_t>(entry - entries_.data());
    for (size_t i = (gap + 1) & mask; entries_[i].block != nullptr; i = (i + 1) & mask) {
        const size_t home = Home(entries_[i].block);
        // The entry may fill the gap when its home is not after the gap
        // (cyclically) within the run up to its own place.
        const bool homeInGapToI = gap <= i ? (home > gap && home <= i) : (home > gap || home <= i);
        if (homeInGapToI) continue;
        entries_[gap] = entries_[i];
        gap = i;
    }
    entries_[gap] = Entry{};
    --count_;
}

void BlockLedger::LiveTable::Grow() {
    std::vector<Entry> old;
    old.swap(entries_);
    // A job keeps hundreds of blocks alive at once (the paths of its tables):
    // the first table has room for them, so a job seldom waits for a regrowth.
    entries_.assign(old.empty() ? kFirstTableSize : old.size() * 2, Entry{});
    count_ = 0;
    for (const Entry& e : old)
        if (e.block != nullptr) Insert(e.block, e.size);
}

void BlockLedger::FailAllocation(int32_t n) { failOnceAt_ = AttemptFromNow(attempts_, n); }

void BlockLedger::FailAllocationsFrom(int32_t n) { failFromAt_ = AttemptFromNow(attempts_, n); }

}  // namespace kvn_memory
