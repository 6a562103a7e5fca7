#include "classes/InputData/Geolocation/GreatCircle.h"

#include <cmath>

#include "classes/InputData/Geolocation/Cartesian.h"
#include "utilities/General/Util.h"

namespace InputData {

namespace {
// Raises nothing but its assertion; the path is the one its text has always named.
const char* const DIVIDE_SOURCE_PATH = "src/classes/Level1b/../InputData/Geolocation/Coordinate";
const Generic::AssertSite DIVIDE_MISSES_END{318, "(tmp - car_c2).length() / car_diff.length() < n * 1e-12"};

// Below this arc (radians, about 0.6 m on the ground) the points count as one: acos cannot resolve the
// angle there and the chord parameter turns into 0/0.
const double SMALLEST_DIVIDED_ARC = 1e-7;
}  // namespace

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

Coordinate sphericalCentre(const Coordinate& p1, const Coordinate& p2, const Coordinate& p3, const Coordinate& p4) {
  Cartesian u1;
  Cartesian u2;
  Cartesian u3;
  Cartesian u4;
  u1.set(p1);
  u2.set(p2);
  u3.set(p3);
  u4.set(p4);
  return Coordinate(((u1 + u2) + u3) + u4);
}

std::vector<Coordinate> divideGreatCircle(const Coordinate& a, const Coordinate& b, std::uint16_t n) {
  std::vector<Coordinate> result(static_cast<std::size_t>(n) + 1);
  result[0] = a;
  Cartesian c1;
  Cartesian c2;
  c1.set(a);
  c2.set(b);
  const Cartesian diff = c2 - c1;
  double cosine = c1 * c2;
  if (cosine > 1.0) cosine = 1.0;
  if (cosine < -1.0) cosine = -1.0;
  const double theta = std::acos(cosine);
  // One degenerate readout must not stop a whole state; n = 0 still fails below.
  if (n > 0 && theta < SMALLEST_DIVIDED_ARC) {
    for (Coordinate& point : result) point = a;
    return result;
  }
  const double d = std::tan(theta / 2.0);
  // With n = 0 the loop leaves tmp at zero, which misses b.
  Cartesian tmp;
  for (std::uint32_t i = 1; i <= n; ++i) {
    const double f = std::tan(i * theta / n);
    // The chord parameter at which the line from c1 to c2 meets the ray at angle i * theta / n from c1.
    const double g = f * (1.0 + d * d) / ((f * d + 1.0) * 2.0 * d);
    tmp = c1 + g * diff;
    result[i] = Coordinate(tmp);
  }
  // Written this way round so that a NaN ratio fails.
  if (n * 1e-12 > (tmp - c2).length() / diff.length()) {
    result[n] = b;
    return result;
  }
  Generic::raiseAssertion(DIVIDE_SOURCE_PATH, DIVIDE_MISSES_END);
}

}  // namespace InputData
