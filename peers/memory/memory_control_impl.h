// Test control of the service: what the ledger counts, and fault injection.
#pragma once

#include "block_ledger.h"
#include "kvn/memory_service.h"

namespace kvn_memory {

class KVNMemoryControl final : public host::CPMUnknown<kvn::IKVNMemoryControl> {
public:
    explicit KVNMemoryControl(host::IPMUnknown* boss) : CPMUnknown(boss) {}

    int32_t LiveBlocks() const override { return TheLedger().LiveBlocks(); }
    int32_t BadFrees() const override { return TheLedger().BadFrees(); }
    void FailAllocation(int32_t n) override { TheLedger().FailAllocation(n); }
    void FailAllocationsFrom(int32_t n) override { TheLedger().FailAllocationsFrom(n); }
};

}  // namespace kvn_memory
