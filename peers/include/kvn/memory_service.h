// The product family's session memory service (session interface 0xFA500).
// Any plug-in may size or free a block that another allocated.
#pragma once

#include <cstdint>

#include "host/pm_unknown.h"

namespace kvn {

inline constexpr host::PMIID IID_IKVNMEMORY{0xFA500};
// Test control of the memory service stand-in.
inline constexpr host::PMIID IID_IKVNMEMORYCONTROL{0xFA5F0};

class IKVNMemory : public host::IPMUnknown {
public:
    virtual void* Allocate(uint32_t size) = 0;
    virtual void* AllocateForPath(uint32_t size) = 0;
    // Exactly the size asked for at allocation; 0 for null.
    virtual uint32_t Size(const void* block) = 0;
    // Returns the new block (the old one is freed) or null (the old one stays).
    virtual void* Resize(void* block, uint32_t newSize) = 0;
    virtual void Free(void* block) = 0;
};

class IKVNMemoryControl : public host::IPMUnknown {
public:
    virtual int32_t LiveBlocks() const = 0;
    // Frees of a block that was already freed or never allocated here.
    virtual int32_t BadFrees() const = 0;
    // Makes the n-th allocation from now fail (1 = the next); 0 turns it off.
    virtual void FailAllocation(int32_t n) = 0;
    // Makes every allocation from the n-th on fail; 0 turns it off.
    virtual void FailAllocationsFrom(int32_t n) = 0;
};

}  // namespace kvn
