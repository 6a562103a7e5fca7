#include "classes/InputData/Geolocation/GreatCircle.h"

#include <gtest/gtest.h>

#include <cmath>

#include "classes/InputData/Geolocation/Cartesian.h"
#include "classes/InputData/Geolocation/Coordinate.h"

using InputData::Cartesian;
using InputData::Coordinate;
using InputData::greatCircleMidpoint;
using InputData::interpolateGreatCircle;

namespace {

// Expected positions come from spherical trigonometry (atan(tan(lat) / cos(half the longitude
// difference)) for two points of equal latitude), not from the code under test.
const double TOLERANCE = 1e-9;

void expectNear(double latitude, double longitude, const Coordinate& actual) {
  EXPECT_NEAR(latitude, actual.getLatitude(), TOLERANCE);
  EXPECT_NEAR(longitude, actual.getLongitude(), TOLERANCE);
}

}  // namespace

TEST(GreatCircle, Midpoint) {
  struct Case { const char* name; Coordinate a; Coordinate b; double latitude; double longitude; };
  const Case cases[] = {
      {"same latitude", Coordinate(10.0, 100.0), Coordinate(10.0, 120.0), 10.151081711048134, 110.0},
      {"equator across 180", Coordinate(0.0, 170.0), Coordinate(0.0, 190.0), 0.0, 180.0},
      {"across longitude 0, north", Coordinate(45.0, 359.5), Coordinate(45.0, 0.5), 45.00109084462776, 0.0},
      {"across longitude 0, south", Coordinate(-60.0, 359.5), Coordinate(-60.0, 0.5), -60.00094469016635, 0.0},
      {"across longitude 0, equator", Coordinate(0.0, 359.5), Coordinate(0.0, 0.5), 0.0, 0.0},
      {"same meridian", Coordinate(-20.0, 30.0), Coordinate(40.0, 30.0), 10.0, 30.0},
      {"equal points", Coordinate(-33.25, 271.5), Coordinate(-33.25, 271.5), -33.25, 271.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Coordinate midpoint = greatCircleMidpoint(c.a, c.b);
    expectNear(c.latitude, c.longitude, midpoint);
    EXPECT_GE(midpoint.getLongitude(), 0.0);
    EXPECT_LT(midpoint.getLongitude(), 360.0);
  }
}

TEST(GreatCircle, InterpolateAlongTheArc) {
  struct Case { const char* name; double fraction; Coordinate a; Coordinate b; double latitude; double longitude; };
  const Coordinate a(10.0, 100.0);
  const Coordinate b(10.0, 120.0);
  const Case cases[] = {
      {"fraction 0 gives the first point", 0.0, a, b, 10.0, 100.0},
      {"fraction 1 gives the second point", 1.0, a, b, 10.0, 120.0},
      {"fraction 0.5 gives the midpoint", 0.5, a, b, 10.151081711048134, 110.0},
      {"a quarter of the equator arc", 0.25, Coordinate(0.0, 0.0), Coordinate(0.0, 90.0), 0.0, 22.5},
      {"beyond the second point", 2.0, Coordinate(0.0, 10.0), Coordinate(0.0, 20.0), 0.0, 30.0},
      {"across longitude 0", 0.5, Coordinate(45.0, 359.5), Coordinate(45.0, 0.5), 45.00109084462776, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectNear(c.latitude, c.longitude, interpolateGreatCircle(c.fraction, c.a, c.b));
  }
}

TEST(GreatCircle, InterpolateBetweenEqualPointsGivesThePoint) {
  struct Case { const char* name; Coordinate point; };
  const Case cases[] = {
      {"dot product exactly 1", Coordinate(10.0, 100.0)},
      // The unit vector of this point has a dot product with itself of 1.0000000000000002.
      {"dot product above 1", Coordinate(-79.1228, 2.0796)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (double fraction : {0.0, 0.3, 1.0}) {
      const Coordinate result = interpolateGreatCircle(fraction, c.point, c.point);
      EXPECT_EQ(c.point.getLatitude(), result.getLatitude());
      EXPECT_EQ(c.point.getLongitude(), result.getLongitude());
    }
  }
  Cartesian unit;
  unit.set(Coordinate(-79.1228, 2.0796));
  EXPECT_GT(unit * unit, 1.0);  // the case above still reaches the clamp
}
