// Rectangles of one page bucketed on a grid, so "does this rectangle overlap
// any of them" looks at its own cells only and a page of many items is not
// scanned once per item. Overlap is the host's: shared area, not a touching edge.
#pragma once

#include <cstdint>
#include <vector>

#include "host/pm_rect.h"

namespace plenwise {

class OverlapIndex {
public:
    // Empties the index for rectangles that lie (mostly) inside `extent`.
    void Reset(const host::PMRect& extent);
    void Add(const host::PMRect& rect);
    bool Overlaps(const host::PMRect& rect) const;
    bool IsEmpty() const { return count_ == 0; }

private:
    struct CellRange {
        int32_t x0, y0, x1, y1;
    };
    CellRange CellsOf(const host::PMRect& rect) const;
    // Lays a grid of `side` x `side` cells over `extent` and files every rectangle again.
    void Regrid(const host::PMRect& extent, int32_t side);
    void File(int32_t id);

    // The grid a page starts with: a page of a few hundred items scatters well on it.
    static constexpr int32_t kFirstSide = 32;
    // Items per cell, on average, before the grid gets finer: a page's items
    // packed into a small part of it must not pile up in a few cells.
    static constexpr size_t kItemsPerCell = 4;
    // The finest grid (a million items): a query spanning the page visits
    // every cell, and each cell costs its list even when empty.
    static constexpr int32_t kMostSide = 512;

    host::PMRect extent_;  // the grid's, grown to every rectangle filed
    host::PMRect bounds_;  // of the rectangles filed so far
    int32_t side_ = kFirstSide;
    double cellWidth_ = 1;
    double cellHeight_ = 1;
    int32_t count_ = 0;
    std::vector<host::PMRect> rects_;
    std::vector<std::vector<int32_t>> cells_;
};

}  // namespace plenwise
