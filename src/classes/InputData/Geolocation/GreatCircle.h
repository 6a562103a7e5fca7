#pragma once

#include "classes/InputData/Geolocation/Coordinate.h"

namespace InputData {

// The coordinate of the sum of the two unit vectors: the midpoint of the shorter great-circle arc.
// Meaningless for antipodal points.
Coordinate greatCircleMidpoint(const Coordinate& a, const Coordinate& b);

// The point at the given fraction of the great-circle arc from a (fraction 0) to b (fraction 1).
// Equal or nearly equal points give a.
Coordinate interpolateGreatCircle(double fraction, const Coordinate& a, const Coordinate& b);

}  // namespace InputData
