// Points and rectangles in points (1/72 inch), y growing downwards.
#pragma once

#include <algorithm>
#include <cmath>

namespace host {

struct PMPoint {
    double x = 0;
    double y = 0;
    friend bool operator==(const PMPoint&, const PMPoint&) = default;
};

class PMRect {
public:
    // Two rectangles are equal when every edge lies within this distance.
    static constexpr double kEqualityTolerance = 1e-8;

    constexpr PMRect() = default;
    constexpr PMRect(double left, double top, double right, double bottom)
        : left_(left), top_(top), right_(right), bottom_(bottom) {}

    double Left() const { return left_; }
    double Top() const { return top_; }
    double Right() const { return right_; }
    double Bottom() const { return bottom_; }
    void Left(double v) { left_ = v; }
    void Top(double v) { top_ = v; }
    void Right(double v) { right_ = v; }
    void Bottom(double v) { bottom_ = v; }
    double Width() const { return right_ - left_; }
    double Height() const { return bottom_ - top_; }
    PMPoint Center() const { return {(left_ + right_) / 2, (top_ + bottom_) / 2}; }
    // No area: what a failed bounds query gives.
    bool IsEmpty() const { return !(right_ > left_ && bottom_ > top_); }

    // Width and height changes keep the centre where it is, so growing a box
    // by the left and right bleeds together widens each side by its share:
    // with equal bleeds, by one bleed on every side.
    void SetWidth(double width) {
        const double centre = (left_ + right_) / 2;
        left_ = centre - width / 2;
        right_ = centre + width / 2;
    }
    void SetHeight(double height) {
        const double centre = (top_ + bottom_) / 2;
        top_ = centre - height / 2;
        bottom_ = centre + height / 2;
    }
    // Moves every edge inwards by dx (left, right) and dy (top, bottom);
    // negative values widen.
    void Inset(double dx, double dy) {
        left_ += dx;
        right_ -= dx;
        top_ += dy;
        bottom_ -= dy;
    }
    // Grows each side by its own amount (bleeds differ per side).
    void Expand(double left, double top, double right, double bottom) {
        left_ -= left;
        top_ -= top;
        right_ += right;
        bottom_ += bottom;
    }
    void MoveRel(double dx, double dy) {
        left_ += dx;
        right_ += dx;
        top_ += dy;
        bottom_ += dy;
    }
    // Smallest rectangle holding both; an empty side is ignored.
    PMRect Union(const PMRect& other) const {
        if (IsEmpty()) return other;
        if (other.IsEmpty()) return *this;
        return {std::min(left_, other.left_), std::min(top_, other.top_), std::max(right_, other.right_),
                std::max(bottom_, other.bottom_)};
    }

    friend bool operator==(const PMRect& a, const PMRect& b) {
        return std::fabs(a.left_ - b.left_) <= kEqualityTolerance && std::fabs(a.top_ - b.top_) <= kEqualityTolerance &&
               std::fabs(a.right_ - b.right_) <= kEqualityTolerance &&
               std::fabs(a.bottom_ - b.bottom_) <= kEqualityTolerance;
    }

private:
    double left_ = 0;
    double top_ = 0;
    double right_ = 0;
    double bottom_ = 0;
};

// True when the two rectangles share area; rectangles that only touch along
// an edge or a corner do not intersect. `overlap`, when given, receives the
// common rectangle (left unchanged when there is none).
inline bool Intersect(const PMRect& a, const PMRect& b, PMRect* overlap = nullptr) {
    const double left = std::max(a.Left(), b.Left());
    const double top = std::max(a.Top(), b.Top());
    const double right = std::min(a.Right(), b.Right());
    const double bottom = std::min(a.Bottom(), b.Bottom());
    if (!(right > left && bottom > top)) return false;
    if (overlap != nullptr) *overlap = PMRect(left, top, right, bottom);
    return true;
}

}  // namespace host
