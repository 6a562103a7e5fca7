#include "classes/InputData/Geolocation/GreatCircle.h"

#include <cmath>

#include "classes/InputData/Geolocation/Cartesian.h"

namespace InputData {

Coordinate greatCircleMidpoint(const Coordinate& a, const Coordinate& b) {
  Cartesian unitA;
  Cartesian unitB;
  unitA.set(a);
  unitB.set(b);
  return Coordinate(unitA + unitB);
}

Coordinate interpolateGreatCircle(double fraction, const Coordinate& a, const Coordinate& b) {
  Cartesian unitA;
  Cartesian unitB;
  unitA.set(a);
  unitB.set(b);
  // Rounding can push the dot product of two close unit vectors a hair above 1, where acos is NaN.
  double cosine = unitA * unitB;
  if (cosine > 1.0) cosine = 1.0;
  if (cosine < -1.0) cosine = -1.0;
  const double theta = std::acos(cosine);
  // The chord parameter below is 0/0 for a zero arc.
  if (theta == 0.0) return a;
  const double d = std::tan(0.5 * theta);
  const double f = std::tan(theta * fraction);
  // g places the point on the chord from A to B so that it lies at the angle fraction * theta from A.
  const double g = (d * d + 1.0) * f / ((d + d) * (d * f + 1.0));
  return Coordinate(unitA + g * (unitB - unitA));
}

}  // namespace InputData
