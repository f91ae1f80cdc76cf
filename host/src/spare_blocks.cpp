#include "spare_blocks.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace host {

namespace {

void Poison([[maybe_unused]] void* block, [[maybe_unused]] size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(block, bytes);
#endif
}

void Unpoison([[maybe_unused]] void* block, [[maybe_unused]] size_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(block, bytes);
#endif
}

}  // namespace

SpareBlocks::~SpareBlocks() {
    for (void* block : blocks_) {
        Unpoison(block, bytes_);
        ::operator delete(block);
    }
}

void* SpareBlocks::Take(size_t bytes) {
    if (blocks_.empty() || bytes != bytes_) return ::operator new(bytes);
    void* block = blocks_.back();
    blocks_.pop_back();
    Unpoison(block, bytes);
    return block;
}

void SpareBlocks::Give(void* block, size_t bytes) {
    if (blocks_.empty() && bytes_ != bytes) bytes_ = bytes;
    if (bytes != bytes_ || blocks_.size() >= limit_) {
        ::operator delete(block);
        return;
    }
    blocks_.push_back(block);
    Poison(block, bytes);
}

}  // namespace host
