// Blocks of one size that were let go, kept for the next request of that
// size. An object that a job makes and drops again for every record (a boss,
// a record of a merged item) would otherwise be a trip through the allocator
// each way; what is kept never exceeds the most blocks in use at one time,
// and a limit can bound it further.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace host {

class SpareBlocks {
public:
    static constexpr size_t kNoLimit = SIZE_MAX;
    explicit SpareBlocks(size_t limit = kNoLimit) : limit_(limit) {}
    ~SpareBlocks();
    SpareBlocks(const SpareBlocks&) = delete;
    SpareBlocks& operator=(const SpareBlocks&) = delete;

    // A block of `bytes`: a spare one when one of that size is kept.
    void* Take(size_t bytes) {
        if (blocks_.empty() || bytes != bytes_) return ::operator new(bytes);
        void* block = blocks_.back();
        blocks_.pop_back();
        Unpoison(block, bytes);
        return block;
    }
    // Keeps `block` (of `bytes`, from Take) for the next Take, or frees it.
    // A kept block is out of bounds to the address checker until it is taken
    // again, so an object used after it was let go is still caught.
    // A boss and a record node go through here each: the usual case, with
    // room in the list already, is kept free of calls.
    void Give(void* block, size_t bytes) {
        if (bytes == bytes_ && blocks_.size() < limit_ && blocks_.size() < blocks_.capacity()) {
            blocks_.push_back(block);
            Poison(block, bytes);
            return;
        }
        GiveSlowly(block, bytes);
    }

private:
    void GiveSlowly(void* block, size_t bytes);
    static void Poison([[maybe_unused]] void* block, [[maybe_unused]] size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_POISON_MEMORY_REGION(block, bytes);
#endif
    }
    static void Unpoison([[maybe_unused]] void* block, [[maybe_unused]] size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#endif
    }

    std::vector<void*> blocks_;
    size_t bytes_ = 0;  // the size of every kept block (the first size given)
    size_t limit_;
};

// An allocator for a node-based container (std::map) whose nodes come and
// go with a job's records: single nodes go through `spares`, which must
// outlive the container.
template <class T>
class SpareBlockAllocator {
public:
    using value_type = T;
    explicit SpareBlockAllocator(SpareBlocks* spares) noexcept : spares_(spares) {}
    template <class U>
    SpareBlockAllocator(const SpareBlockAllocator<U>& other) noexcept : spares_(other.Spares()) {}

    T* allocate(size_t n) {
        if (n != 1) return std::allocator<T>{}.allocate(n);
        return static_cast<T*>(spares_->Take(sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept {
        if (n != 1) return std::allocator<T>{}.deallocate(p, n);
        spares_->Give(p, sizeof(T));
    }
    SpareBlocks* Spares() const noexcept { return spares_; }
    template <class U>
    bool operator==(const SpareBlockAllocator<U>& other) const noexcept {
        return spares_ == other.Spares();
    }

private:
    SpareBlocks* spares_;
};

}  // namespace host
