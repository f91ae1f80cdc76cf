#include "run/overlap_index.h"

#include <algorithm>
#include <cmath>

namespace plenwise {
namespace {

int32_t CellOf(double v, double origin, double size, int32_t cells) {
    const double c = std::floor((v - origin) / size);
    if (!(c >= 0)) return 0;
    if (c >= cells - 1) return cells - 1;
    return static_cast<int32_t>(c);
}

}  // namespace

void OverlapIndex::Reset(const host::PMRect& extent) {
    extent_ = extent;
    cellWidth_ = extent.Width() > 0 ? extent.Width() / kCells : 1;
    cellHeight_ = extent.Height() > 0 ? extent.Height() / kCells : 1;
    for (std::vector<int32_t>& cell : cells_) cell.clear();
    rects_.clear();
    count_ = 0;
}

OverlapIndex::CellRange OverlapIndex::CellsOf(const host::PMRect& r) const {
    return {CellOf(r.Left(), extent_.Left(), cellWidth_, kCells), CellOf(r.Top(), extent_.Top(), cellHeight_, kCells),
            CellOf(r.Right(), extent_.Left(), cellWidth_, kCells),
            CellOf(r.Bottom(), extent_.Top(), cellHeight_, kCells)};
}

void OverlapIndex::Add(const host::PMRect& rect) {
    ++count_;
    if (rect.IsEmpty()) return;  // shares area with nothing
    const auto id = static_cast<int32_t>(rects_.size());
    rects_.push_back(rect);
    const CellRange c = CellsOf(rect);
    for (int32_t y = c.y0; y <= c.y1; ++y)
        for (int32_t x = c.x0; x <= c.x1; ++x) cells_[static_cast<size_t>(y * kCells + x)].push_back(id);
}

bool OverlapIndex::Overlaps(const host::PMRect& rect) const {
    if (rects_.empty() || rect.IsEmpty()) return false;
    const CellRange c = CellsOf(rect);
    for (int32_t y = c.y0; y <= c.y1; ++y)
        for (int32_t x = c.x0; x <= c.x1; ++x)
            for (int32_t id : cells_[static_cast<size_t>(y * kCells + x)])
                if (host::Intersect(rect, rects_[static_cast<size_t>(id)])) return true;
    return false;
}

}  // namespace plenwise
