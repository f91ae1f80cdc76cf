/*
 * Out-of-line parts of SpareBlocks: freeing what is kept, and the slower give.
 */
#include "spare_blocks.h"

namespace host {

SpareBlocks::~SpareBlocks() {
    for (void* block : blocks_) {
        Unpoison(block, bytes_);
        ::operator delete(block);
    }
}

void SpareBlocks::GiveSlowly(void* block, size_t bytes) {
    // Once the list is empty, a block of a new size sets the size kept from then on.
    if (blocks_.empty() && bytes_ != bytes) bytes_ = bytes;
    if (bytes != bytes_ || blocks_.size() >= limit_) {
        ::operator delete(block);
        return;
    }
    blocks_.push_back(block);
    Poison(block, bytes);
}

}  // namespace host
