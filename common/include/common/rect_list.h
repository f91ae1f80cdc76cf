// The rectangle list that the sender of a replacement-tag read (574) owns and
// the optimiser fills: one rectangle inside the list itself, then a heap
// array. Both sides are built separately, so the layout is binding, and the
// heap array comes from the plain global operator new so that either side
// may free it with the plain operator delete.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/pm_rect.h"

struct RectList {
    uint32_t capacity;        // elements of the heap array; 1 while on the inline element
    uint32_t count;           // elements in use
    host::PMRect* elements;   // inlineElement or a heap array
    host::PMRect inlineElement;
};

static_assert(sizeof(host::PMRect) == 32);
static_assert(sizeof(RectList) == 48);
static_assert(offsetof(RectList, capacity) == 0);
static_assert(offsetof(RectList, count) == 4);
static_assert(offsetof(RectList, elements) == 8);
static_assert(offsetof(RectList, inlineElement) == 16);

// An empty list on its inline element.
void InitRectList(RectList& list);
// Appends one rectangle; a full list moves to a heap array of 8, then grows by
// half again (12, 18, 27, ...). False, with the list unchanged, when memory is short.
bool AppendRect(RectList& list, const host::PMRect& rect);
// Frees a heap array and leaves the list empty on its inline element.
void FreeRectList(RectList& list);
