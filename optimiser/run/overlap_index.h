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
    // Empties the index for rectangles that lie (mostly) inside `extent`;
    // rectangles outside it land in the border cells.
    void Reset(const host::PMRect& extent);
    void Add(const host::PMRect& rect);
    bool Overlaps(const host::PMRect& rect) const;
    bool IsEmpty() const { return count_ == 0; }

private:
    struct CellRange {
        int32_t x0, y0, x1, y1;
    };
    CellRange CellsOf(const host::PMRect& rect) const;

    static constexpr int32_t kCells = 32;
    host::PMRect extent_;
    double cellWidth_ = 1;
    double cellHeight_ = 1;
    int32_t count_ = 0;
    std::vector<host::PMRect> rects_;
    std::vector<std::vector<int32_t>> cells_ = std::vector<std::vector<int32_t>>(kCells * kCells);
};

}  // namespace plenwise
