#pragma once

#include <cstdint>
#include <vector>

#include "classes/InputData/Geolocation/Coordinate.h"

namespace InputData {

// The coordinate of the sum of the two unit vectors: the midpoint of the shorter great-circle arc.
// Meaningless for antipodal points.
Coordinate greatCircleMidpoint(const Coordinate& a, const Coordinate& b);

// The point at the given fraction of the great-circle arc from a (fraction 0) to b (fraction 1).
// Equal or nearly equal points give a.
Coordinate interpolateGreatCircle(double fraction, const Coordinate& a, const Coordinate& b);

// The direction of the sum of the four unit vectors, added in the order ((p1 + p2) + p3) + p4.
Coordinate sphericalCentre(const Coordinate& p1, const Coordinate& p2, const Coordinate& p3, const Coordinate& p4);

// The n + 1 points that divide the great-circle arc from a to b into n parts of equal angle; the first is
// a and the last b, both exactly. Points closer than the smallest arc it divides give n + 1 copies of a.
// n = 0, or a last point that misses b, raises an assertion.
std::vector<Coordinate> divideGreatCircle(const Coordinate& a, const Coordinate& b, std::uint16_t n);

}  // namespace InputData
