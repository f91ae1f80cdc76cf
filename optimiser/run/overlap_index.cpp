/*
 * Buckets the rectangles of one page on a square grid so an overlap query tests only rectangles
 * filed in the cells its bounds span. Add files each non-empty rectangle into every cell it
 * covers; once the average cell holds more than kItemsPerCell, the grid doubles its side, up to
 * kMostSide, over the rectangles' own bounds and refiles them all. Reset must come before the
 * first Add for a page.
 */
#include "run/overlap_index.h"

#include <algorithm>
#include <cmath>

namespace plenwise {
namespace {

// Out-of-range and NaN values clamp to the border cells, so rectangles lying outside the extent
// still meet queries there. Example: origin 0, size 10, 32 cells: 25 gives 2, -5 gives 0, 400
// gives 31.
int32_t CellOf(double v, double origin, double size, int32_t cells) {
    const double c = std::floor((v - origin) / size);
    if (!(c >= 0)) return 0;
    if (c >= cells - 1) return cells - 1;
    return static_cast<int32_t>(c);
}

}  // namespace

void OverlapIndex::Reset(const host::PMRect& extent) {
    rects_.clear();
    count_ = 0;
    bounds_ = host::PMRect();
    Regrid(extent, kFirstSide);
}

void OverlapIndex::Regrid(const host::PMRect& extent, int32_t side) {
    extent_ = extent;
    side_ = side;
    // A zero-width or zero-height extent gets cells of size 1 rather than a division by zero.
    cellWidth_ = extent.Width() > 0 ? extent.Width() / side : 1;
    cellHeight_ = extent.Height() > 0 ? extent.Height() / side : 1;
    cells_.resize(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (std::vector<int32_t>& cell : cells_) cell.clear();
    for (size_t id = 0; id < rects_.size(); ++id) File(static_cast<int32_t>(id));
}

OverlapIndex::CellRange OverlapIndex::CellsOf(const host::PMRect& r) const {
    return {CellOf(r.Left(), extent_.Left(), cellWidth_, side_), CellOf(r.Top(), extent_.Top(), cellHeight_, side_),
            CellOf(r.Right(), extent_.Left(), cellWidth_, side_),
            CellOf(r.Bottom(), extent_.Top(), cellHeight_, side_)};
}

void OverlapIndex::File(int32_t id) {
    const CellRange c = CellsOf(rects_[static_cast<size_t>(id)]);
    for (int32_t y = c.y0; y <= c.y1; ++y)
        for (int32_t x = c.x0; x <= c.x1; ++x) cells_[static_cast<size_t>(y * side_ + x)].push_back(id);
}

void OverlapIndex::Add(const host::PMRect& rect) {
    // Empty rectangles count towards IsEmpty but are never stored, so rects_ ids index stored
    // rectangles only.
    ++count_;
    if (rect.IsEmpty()) return;  // shares area with nothing
    const auto id = static_cast<int32_t>(rects_.size());
    rects_.push_back(rect);
    bounds_ = id == 0 ? rect : bounds_.Union(rect);
    // Once the cells hold more than a few rectangles each, a grid twice as
    // fine over where the rectangles really are: filing them all again costs
    // as much as the rectangles added since the last time.
    if (rects_.size() > kItemsPerCell * static_cast<size_t>(side_) * static_cast<size_t>(side_) && side_ < kMostSide) {
        // With side 32 the 4097th stored rectangle triggers this; Regrid files every rectangle
        // including the new one, so File is skipped.
        Regrid(bounds_, std::min(side_ * 2, kMostSide));
        return;
    }
    File(id);
}

bool OverlapIndex::Overlaps(const host::PMRect& rect) const {
    if (rects_.empty() || rect.IsEmpty()) return false;
    const CellRange c = CellsOf(rect);
    for (int32_t y = c.y0; y <= c.y1; ++y)
        for (int32_t x = c.x0; x <= c.x1; ++x)
            for (int32_t id : cells_[static_cast<size_t>(y * side_ + x)])
                if (host::Intersect(rect, rects_[static_cast<size_t>(id)])) return true;
    return false;
}

}  // namespace plenwise
