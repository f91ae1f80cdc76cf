// The rectangle list that the sender of 574 owns and the optimiser fills
// with the bounds a replacement frame stands for. It starts on its one
// inline element; a longer list lives in a heap array (plain operator new)
// that the sender frees.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/pm_rect.h"

namespace vespren {

struct RectList {
    uint32_t capacity = 1;
    uint32_t count = 0;
    host::PMRect* elements = &inlineElement;
    host::PMRect inlineElement;

    RectList() = default;
    RectList(const RectList&) = delete;
    RectList& operator=(const RectList&) = delete;
    ~RectList() {
        if (elements != &inlineElement) ::operator delete(elements);
    }
};
static_assert(offsetof(RectList, capacity) == 0);
static_assert(offsetof(RectList, count) == 4);
static_assert(offsetof(RectList, elements) == 8);
static_assert(offsetof(RectList, inlineElement) == 16);

}  // namespace vespren
