/*
 * Checks the functions that place points on the great circle between two coordinates, by midpoint,
 * by fraction or by division into n equal parts, and the one that finds the centre of four points.
 * The inputs concentrate on the awkward spots: arcs across longitude 0, points that coincide or
 * almost coincide, and a division into no parts. Results that were calculated are compared within
 * a small tolerance, while results that must be one of the input points are compared exactly.
 */
#include "classes/InputData/Geolocation/GreatCircle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "classes/InputData/Geolocation/Cartesian.h"
#include "classes/InputData/Geolocation/Coordinate.h"
#include "support/ExpectThrown.h"

using InputData::Cartesian;
using InputData::Coordinate;
using InputData::divideGreatCircle;
using InputData::greatCircleMidpoint;
using InputData::interpolateGreatCircle;
using InputData::sphericalCentre;
using PelvaneTest::expectAssertion;

namespace {

// Expected positions come from spherical trigonometry (atan(tan(lat) / cos(half the longitude
// difference)) for two points of equal latitude), not from the code under test.
const double TOLERANCE = 1e-9;

// Longitudes are compared as plain numbers, so a result a hair below 360 would fail against an
// expected 0. Tests that accept such a result use longitudeDifference instead.
void expectNear(double latitude, double longitude, const Coordinate& actual) {
  EXPECT_NEAR(latitude, actual.getLatitude(), TOLERANCE);
  EXPECT_NEAR(longitude, actual.getLongitude(), TOLERANCE);
}

// A longitude near 0 may come out as a hair below 360.
double longitudeDifference(double expected, double actual) {
  // Takes the short way round the circle: 359.5 and 0.5 differ by 359, which becomes 1.
  const double difference = std::fabs(expected - actual);
  return difference > 180.0 ? 360.0 - difference : difference;
}

const char* const DIVIDE_ASSERTION =
    "src/classes/Level1b/../InputData/Geolocation/Coordinate_318: failed assertion "
    "`(tmp - car_c2).length() / car_diff.length() < n * 1e-12'";

}  // namespace

// Two points of equal latitude away from the equator have a midpoint nearer the pole, because the
// great circle bends that way: latitude 10 becomes 10.151. Averaging the latitudes would fail
// here, and averaging longitudes 359.5 and 0.5 would give 180 instead of 0.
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
    // A longitude of exactly 360 is not allowed, so the upper bound is strict.
    EXPECT_GE(midpoint.getLongitude(), 0.0);
    EXPECT_LT(midpoint.getLongitude(), 360.0);
  }
}

// The fraction counts from the first point and is not limited to [0, 1]. Fraction 0.25 of a 90
// degree arc gives 22.5, and fraction 2 on the arc from 10 to 20 continues to 30.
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

// Equal points span an arc of length zero, which cannot be divided by. The point itself must come
// back unchanged for each fraction, hence the exact comparisons.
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
  // Rounding pushes this product above 1, where an arc cosine would be NaN. If the conversion to a
  // unit vector changes and the product drops to 1, another point has to be chosen.
  unit.set(Coordinate(-79.1228, 2.0796));
  EXPECT_GT(unit * unit, 1.0);  // the case above still reaches the clamp
}

// The centre is the direction of the sum of the four unit vectors, so a point given twice counts
// twice. This is why the unequal case, with (0, 0) in first and last place, leans towards that
// point.
TEST(GreatCircle, SphericalCentre) {
  struct Case { const char* name; Coordinate p1; Coordinate p2; Coordinate p3; Coordinate p4; double latitude; double longitude; };
  const Case cases[] = {
      {"symmetric about (0, 15)", Coordinate(10.0, 10.0), Coordinate(-10.0, 10.0), Coordinate(10.0, 20.0),
       Coordinate(-10.0, 20.0), 0.0, 15.0},
      {"symmetric about longitude 0", Coordinate(5.0, 358.0), Coordinate(-5.0, 358.0), Coordinate(5.0, 2.0),
       Coordinate(-5.0, 2.0), 0.0, 0.0},
      // Unit vectors x, y, z and x again sum to (2, 1, 1): latitude atan(1 / sqrt 5), longitude atan(1 / 2).
      {"unequal points", Coordinate(0.0, 0.0), Coordinate(0.0, 90.0), Coordinate(90.0, 0.0), Coordinate(0.0, 0.0),
       24.094842552110702, 26.56505117707799},
      {"one point four times", Coordinate(-30.0, 100.0), Coordinate(-30.0, 100.0), Coordinate(-30.0, 100.0),
       Coordinate(-30.0, 100.0), -30.0, 100.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Coordinate centre = sphericalCentre(c.p1, c.p2, c.p3, c.p4);
    EXPECT_NEAR(c.latitude, centre.getLatitude(), TOLERANCE);
    // The centre of the case about longitude 0 may come out on either side of it, so the longitude
    // is compared around the circle.
    EXPECT_NEAR(0.0, longitudeDifference(c.longitude, centre.getLongitude()), TOLERANCE);
  }
}

// Dividing into n parts yields n + 1 points, both ends included. The parts are equal in angle: the
// arc from 350 to 10 in four parts advances by 5 degrees a step and passes through 0.
TEST(GreatCircle, DivideIntoEqualAngles) {
  struct Case {
    const char* name;
    Coordinate a;
    Coordinate b;
    std::uint16_t n;
    std::vector<Coordinate> inner;  // the expected points 1 to n - 1
  };
  const Case cases[] = {
      {"quarter of the equator in two", Coordinate(0.0, 0.0), Coordinate(0.0, 90.0), 2, {Coordinate(0.0, 45.0)}},
      {"meridian in three", Coordinate(0.0, 30.0), Coordinate(60.0, 30.0), 3,
       {Coordinate(20.0, 30.0), Coordinate(40.0, 30.0)}},
      {"equator across longitude 0 in four", Coordinate(0.0, 350.0), Coordinate(0.0, 10.0), 4,
       {Coordinate(0.0, 355.0), Coordinate(0.0, 0.0), Coordinate(0.0, 5.0)}},
      // The midpoint of two points of latitude 10, 20 degrees of longitude apart: atan(tan 10 / cos 10).
      {"same latitude in two", Coordinate(10.0, 100.0), Coordinate(10.0, 120.0), 2,
       {Coordinate(10.151081711048134, 110.0)}},
      {"southern meridian in one", Coordinate(-80.0, 200.0), Coordinate(-20.0, 200.0), 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Coordinate> points = divideGreatCircle(c.a, c.b, c.n);
    // Stops the test on a wrong count, since the indexing below relies on it.
    ASSERT_EQ(c.n + 1u, points.size());
    EXPECT_EQ(c.a.getLatitude(), points.front().getLatitude());
    EXPECT_EQ(c.a.getLongitude(), points.front().getLongitude());
    // The last point is b itself, not a point computed near it.
    EXPECT_EQ(c.b.getLatitude(), points.back().getLatitude());
    EXPECT_EQ(c.b.getLongitude(), points.back().getLongitude());
    for (std::size_t i = 0; i < c.inner.size(); ++i) {
      SCOPED_TRACE(i + 1);
      // The result starts with a itself, so expected inner point i is found at i + 1. With n = 1
      // there is no inner point and the loop does not run.
      EXPECT_NEAR(c.inner[i].getLatitude(), points[i + 1].getLatitude(), TOLERANCE);
      EXPECT_NEAR(0.0, longitudeDifference(c.inner[i].getLongitude(), points[i + 1].getLongitude()), TOLERANCE);
    }
  }
}

// Below some very small arc the direction from a to b is no longer used, and the result is n + 1
// copies of a. Even the last point is then a and not b: the second case ends at longitude
// 359.999999999, not at 0.
TEST(GreatCircle, DivideBetweenEqualOrNearlyEqualPointsGivesCopiesOfTheFirst) {
  struct Case { const char* name; Coordinate a; Coordinate b; std::uint16_t n; };
  const Case cases[] = {
      {"equal points", Coordinate(10.0, 100.0), Coordinate(10.0, 100.0), 3},
      {"a nanodegree apart", Coordinate(-45.0, 359.999999999), Coordinate(-45.0, 0.0), 2},
      // Its unit vector has a dot product with itself above 1.
      {"dot product above 1", Coordinate(-79.1228, 2.0796), Coordinate(-79.1228, 2.0796), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<Coordinate> points = divideGreatCircle(c.a, c.b, c.n);
    ASSERT_EQ(c.n + 1u, points.size());
    for (const Coordinate& point : points) {
      EXPECT_EQ(c.a.getLatitude(), point.getLatitude());
      EXPECT_EQ(c.a.getLongitude(), point.getLongitude());
    }
  }
}

// Guards the other side of the limit for nearly equal points: arcs this short must still be
// divided properly and end in b.
TEST(GreatCircle, DivideCloseButDistinctPointsReachesTheEnd) {
  // About 1 m and 10 m apart on the ground: well above the degenerate arc, far below a readout.
  struct Case { const char* name; Coordinate a; Coordinate b; };
  const Case cases[] = {
      {"1e-5 degrees of latitude", Coordinate(52.0, 4.0), Coordinate(52.00001, 4.0)},
      {"1e-4 degrees across longitude 0", Coordinate(-12.0, 359.99995), Coordinate(-12.0, 0.00005)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::uint16_t n : {1, 7, 100}) {
      const std::vector<Coordinate> points = divideGreatCircle(c.a, c.b, n);
      ASSERT_EQ(n + 1u, points.size());
      // Exact, as b is stored as the last point. Copies of a would fail here in the case across
      // longitude 0, where the two longitudes differ.
      EXPECT_EQ(c.b.getLongitude(), points.back().getLongitude());
      // Evenly spaced along the short arc: over so short an arc the first step is a 1/n-th of the whole in
      // latitude and in longitude (to 1e-10 degrees, about 1 cm).
      EXPECT_NEAR((c.b.getLatitude() - c.a.getLatitude()) / n, points[1].getLatitude() - c.a.getLatitude(), 1e-10);
      // The difference is taken around the circle: 359.99995 to 0.00005 is 1e-4 degrees, so with n
      // = 100 a step is 1e-6, still far above the tolerance of 1e-10.
      const double lonStep = longitudeDifference(c.a.getLongitude(), c.b.getLongitude()) / n;
      EXPECT_NEAR(lonStep, longitudeDifference(c.a.getLongitude(), points[1].getLongitude()), 1e-10);
    }
  }
}

TEST(GreatCircle, DivideIntoNoPartsRaises) {
  // With n = 0 the bound in the asserted condition is 0, and a ratio of lengths cannot be below
  // that.
  expectAssertion(DIVIDE_ASSERTION, [] { divideGreatCircle(Coordinate(0.0, 0.0), Coordinate(0.0, 90.0), 0); });
  // Also between equal points: there is no last point to stand for b.
  expectAssertion(DIVIDE_ASSERTION, [] { divideGreatCircle(Coordinate(5.0, 5.0), Coordinate(5.0, 5.0), 0); });
}
