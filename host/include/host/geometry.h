// Geometry of page items (interface 5832), the transform values of an item
// (11271) and the matrices between coordinate spaces.
//
// Every item has an inner space in which its bounds are given, and a matrix
// from that space to its parent's. Spread layers and spreads add nothing, so
// the space of a spread layer is that of its spread.
#pragma once

#include "host/pm_matrix.h"
#include "host/pm_rect.h"
#include "host/pm_unknown.h"

namespace host {

class IGeometry : public IPMUnknown {
public:
    // Bounds in the item's inner space.
    virtual PMRect GetPathBoundingBox() const = 0;
    // Bounds after `m`: GetBoundingBox(identity) is GetPathBoundingBox.
    virtual PMRect GetBoundingBox(const PMMatrix& m) const = 0;
    virtual PMMatrix GetInnerToParentMatrix() const = 0;
};

// The four values that describe how an item is transformed within its parent:
// horizontal and vertical scale (1 = 100 %), rotation and skew in degrees.
class ITransformValues : public IPMUnknown {
public:
    virtual double GetScaleX() const = 0;
    virtual double GetScaleY() const = 0;
    virtual double GetRotationAngle() const = 0;
    virtual double GetSkewAngle() const = 0;
};

// Sets `m` to `m` followed by the matrices from `item`'s inner space up to
// the space of `ancestor` (the chain of parents, `ancestor` excluded). Both
// arguments may be any interface of the objects. When `ancestor` is not above
// `item`, the chain goes up to the spread. Null `item` leaves `m` unchanged.
void InnerToArbitraryParentMatrix(PMMatrix* m, const IPMUnknown* item, const IPMUnknown* ancestor);

}  // namespace host
