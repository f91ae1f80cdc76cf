// Affine transformations between the coordinate spaces of page items.
#pragma once

#include <algorithm>

#include "host/pm_rect.h"

namespace host {

// x' = a x + c y + tx, y' = b x + d y + ty.
struct PMMatrix {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static PMMatrix Translation(double dx, double dy) { return {1, 0, 0, 1, dx, dy}; }

    PMPoint Transform(PMPoint p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // The matrix that applies this one first, then `after`.
    PMMatrix Then(const PMMatrix& after) const {
        return {a * after.a + b * after.c,          a * after.b + b * after.d,
                c * after.a + d * after.c,          c * after.b + d * after.d,
                tx * after.a + ty * after.c + after.tx, tx * after.b + ty * after.d + after.ty};
    }
    bool IsIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    // The smallest axis-aligned rectangle holding the transformed rectangle.
    PMRect TransformBox(const PMRect& r) const {
        const PMPoint p[4] = {Transform({r.Left(), r.Top()}), Transform({r.Right(), r.Top()}),
                              Transform({r.Right(), r.Bottom()}), Transform({r.Left(), r.Bottom()})};
        PMRect box(p[0].x, p[0].y, p[0].x, p[0].y);
        for (const PMPoint& q : p) {
            box.Left(std::min(box.Left(), q.x));
            box.Top(std::min(box.Top(), q.y));
            box.Right(std::max(box.Right(), q.x));
            box.Bottom(std::max(box.Bottom(), q.y));
        }
        return box;
    }

    friend bool operator==(const PMMatrix&, const PMMatrix&) = default;
};

}  // namespace host
