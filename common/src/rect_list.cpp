/*
 * Stores rectangles with one built-in slot before moving to heap storage. `elements` points either
 * at inlineElement or at a heap block of `capacity` rectangles.
 */
#include "common/rect_list.h"

#include <new>

namespace {
constexpr uint32_t kFirstHeapCapacity = 8;
}  // namespace

void InitRectList(RectList& list) {
    list.capacity = 1;
    list.count = 0;
    list.inlineElement = host::PMRect();
    list.elements = &list.inlineElement;
}

bool AppendRect(RectList& list, const host::PMRect& rect) {
    const bool onInline = list.elements == &list.inlineElement;
    const uint32_t capacity = onInline ? 1 : list.capacity;
    if (list.count < capacity) {
        list.elements[list.count++] = rect;
        return true;
    }
    // The first heap block holds 8 rectangles, then capacity grows by half again: 8, 12, 18.
    uint64_t c = (onInline || list.capacity < 4) ? kFirstHeapCapacity : list.capacity;
    while (c < uint64_t{list.count} + 1) c = (c * 3) / 2;
    // Stops before the byte size would pass 32 bits; the list stays unchanged.
    if (c > UINT32_MAX / sizeof(host::PMRect)) return false;
    host::PMRect* grown = nullptr;
    try {
        grown = static_cast<host::PMRect*>(::operator new(c * sizeof(host::PMRect)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (uint32_t i = 0; i < list.count; ++i) new (&grown[i]) host::PMRect(list.elements[i]);
    new (&grown[list.count]) host::PMRect(rect);
    // The built-in slot is never freed. Only an earlier heap block goes back to operator delete.
    if (!onInline) ::operator delete(list.elements);
    list.elements = grown;
    list.count += 1;
    list.capacity = static_cast<uint32_t>(c);
    return true;
}

void FreeRectList(RectList& list) {
    // Afterwards the list is empty and uses its built-in slot again.
    if (list.elements != nullptr && list.elements != &list.inlineElement) ::operator delete(list.elements);
    InitRectList(list);
}
