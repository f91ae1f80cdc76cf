// The service's session interface: both allocation entries draw from the same
// ledger, so a block from either may be sized, resized or freed through any.
#pragma once

#include "block_ledger.h"
#include "kvn/memory_service.h"

namespace kvn_memory {

class KVNMemoryService final : public host::CPMUnknown<kvn::IKVNMemory> {
public:
    explicit KVNMemoryService(host::IPMUnknown* boss) : CPMUnknown(boss), ledger_(TheLedger()) {}

    void* Allocate(uint32_t size) override { return ledger_.Allocate(size); }
    // Path blocks are ordinary blocks; the entry exists because callers keep them apart.
    void* AllocateForPath(uint32_t size) override { return ledger_.Allocate(size); }
    uint32_t Size(const void* block) override { return ledger_.Size(block); }
    void* Resize(void* block, uint32_t newSize) override { return ledger_.Resize(block, newSize); }
    void Free(void* block) override { ledger_.Free(block); }

private:
    BlockLedger& ledger_;  // the process's one ledger, found once per service object
};

}  // namespace kvn_memory
