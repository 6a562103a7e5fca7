/*
 * Checks the four ground corners and the footprint built on them, which adds a stored centre, the
 * middles of the left and right edges and a sub-satellite point. The edge middles are a cache:
 * setting a corner makes them stale, and they are recomputed from the corners when next needed.
 * Because coordinates is public, the tests can write into it directly, past the setters, and so
 * tell a cached middle from a recomputed one. Midpoints and centres are taken on the sphere, not
 * by averaging degrees.
 */
#include "classes/InputData/Geolocation/Footprint.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "classes/InputData/Geolocation/Coordinate.h"
#include "classes/InputData/Geolocation/GroundCorners.h"

using InputData::Coordinate;
using InputData::Footprint;
using InputData::GroundCorners;

namespace {

// In degrees; used for results of trigonometry, while stored values are compared exactly by
// expectEqual.
const double TOLERANCE = 1e-9;

void expectNear(double latitude, double longitude, const Coordinate& actual) {
  EXPECT_NEAR(latitude, actual.getLatitude(), TOLERANCE);
  EXPECT_NEAR(longitude, actual.getLongitude(), TOLERANCE);
}

void expectEqual(const Coordinate& expected, const Coordinate& actual) {
  EXPECT_EQ(expected.getLatitude(), actual.getLatitude());
  EXPECT_EQ(expected.getLongitude(), actual.getLongitude());
}

// Left edge on meridian 30 (midpoint (10, 30)), right edge at latitude 10 (midpoint about
// (10.151081711048134, 110), from atan(tan 10 / cos 10)).
void setCorners(GroundCorners& corners) {
  corners.setBottomLeft(Coordinate(-20.0, 30.0));
  corners.setTopLeft(Coordinate(40.0, 30.0));
  // Between two points of equal latitude the great circle bends toward the pole, so the midpoint
  // lies above 10. The cosine in the formula is that of half the 20 degrees between longitudes 100
  // and 120.
  corners.setBottomRight(Coordinate(10.0, 100.0));
  corners.setTopRight(Coordinate(10.0, 120.0));
}

}  // namespace

TEST(GroundCorners, SettersStoreInCornerOrder) {
  GroundCorners corners;
  ASSERT_EQ(4u, corners.coordinates.size());
  setCorners(corners);
  expectEqual(Coordinate(-20.0, 30.0), corners.coordinates[0]);
  expectEqual(Coordinate(40.0, 30.0), corners.coordinates[1]);
  expectEqual(Coordinate(10.0, 100.0), corners.coordinates[2]);
  expectEqual(Coordinate(10.0, 120.0), corners.coordinates[3]);
}

TEST(GroundCorners, CenterIsTheSphericalCentreOfTheCorners) {
  GroundCorners corners;
  // The corners lie on both sides of longitude 0. A plain average of 355, 355, 15 and 15 would be
  // 185, on the far side of the globe.
  corners.setBottomLeft(Coordinate(-10.0, 355.0));
  corners.setTopLeft(Coordinate(10.0, 355.0));
  corners.setBottomRight(Coordinate(-10.0, 15.0));
  corners.setTopRight(Coordinate(10.0, 15.0));
  // Symmetric about latitude 0 and longitude 5.
  expectNear(0.0, 5.0, corners.getCenter());

  // A footprint's own getCenter is its stored centre; the corners' centre ignores it.
  Footprint footprint;
  footprint.setBottomLeft(Coordinate(-10.0, 10.0));
  footprint.setTopLeft(Coordinate(10.0, 10.0));
  footprint.setBottomRight(Coordinate(-10.0, 20.0));
  footprint.setTopRight(Coordinate(10.0, 20.0));
  footprint.setCenter(Coordinate(40.0, 200.0));
  // The call through the base type reaches the corners' version, so getCenter is chosen by static
  // type. Made virtual, it would return the stored (40, 200) here.
  expectNear(0.0, 15.0, static_cast<const GroundCorners&>(footprint).getCenter());
  expectEqual(Coordinate(40.0, 200.0), footprint.getCenter());
}

TEST(GroundCorners, Print) {
  GroundCorners corners;
  setCorners(corners);
  std::ostringstream out;
  corners.print(out);
  // Columns follow the storage order: bottom left, top left, bottom right, top right.
  EXPECT_EQ(
      "corner coordinates\n"
      "  lat:        -20        40        10        10\n"
      "  lon:         30        30       100       120\n",
      out.str());
}

TEST(Footprint, DefaultHasSevenZeroCoordinates) {
  const Footprint footprint;
  // Four corners, in the same places as in GroundCorners, plus left middle, centre and right
  // middle. The sub-satellite point is a separate field.
  ASSERT_EQ(7u, footprint.coordinates.size());
  for (const Coordinate& c : footprint.coordinates) expectEqual(Coordinate(), c);
  expectEqual(Coordinate(), footprint.subSatellitePoint);
}

TEST(Footprint, EdgeMiddlesFollowTheCorners) {
  Footprint footprint;
  setCorners(footprint);
  footprint.setCenter(Coordinate(10.5, 70.0));
  expectNear(10.0, 30.0, footprint.getLeftMiddle());
  expectNear(10.151081711048134, 110.0, footprint.getRightMiddle());
  expectEqual(Coordinate(10.5, 70.0), footprint.getCenter());

  // A further corner makes the middles stale; the next getter recomputes them.
  footprint.setBottomLeft(Coordinate(0.0, 30.0));
  expectNear(20.0, 30.0, footprint.getLeftMiddle());
}

TEST(Footprint, SetCenterLeavesTheMiddlesValid) {
  Footprint footprint;
  setCorners(footprint);
  footprint.updateMiddleCoordinates();
  // Bypass the setters: while the footprint is clean the cached middle stays as it was.
  footprint.coordinates[GroundCorners::TOP_LEFT] = Coordinate(60.0, 30.0);
  // If setCenter marked the middles stale, the next getter would use the changed corner and give
  // (60 - 20) / 2 = 20 instead of 10.
  footprint.setCenter(Coordinate(1.0, 2.0));
  expectNear(10.0, 30.0, footprint.getLeftMiddle());
  // The corner already has this value; it is the setter call that makes the cache stale, and the
  // middle becomes 20.
  footprint.setTopLeft(Coordinate(60.0, 30.0));
  expectNear(20.0, 30.0, footprint.getLeftMiddle());
}

TEST(Footprint, CopyAndAssignmentCarryTheCacheState) {
  Footprint clean;
  setCorners(clean);
  clean.updateMiddleCoordinates();
  clean.coordinates[Footprint::LEFT_MIDDLE] = Coordinate(-1.0, 1.0);  // a marker the cache keeps
  clean.subSatellitePoint = Coordinate(5.0, 6.0);

  // The marker is not the midpoint of the corners, so a copy that recomputed its middles would
  // return (10, 30).
  const Footprint copy(clean);
  expectEqual(Coordinate(-1.0, 1.0), copy.getLeftMiddle());
  expectEqual(Coordinate(5.0, 6.0), copy.subSatellitePoint);

  Footprint dirty;
  setCorners(dirty);
  Footprint assigned;
  // The stale state must be carried too: otherwise the target could return a middle that was never
  // computed from its new corners.
  assigned = dirty;
  expectNear(10.0, 30.0, assigned.getLeftMiddle());
  // In the other direction, a clean source has to leave the target clean, or the marker would be
  // overwritten by a recomputation.
  assigned = clean;
  expectEqual(Coordinate(-1.0, 1.0), assigned.getLeftMiddle());
}

TEST(Footprint, InterpolateEdge) {
  GroundCorners first;
  setCorners(first);
  GroundCorners second;
  second.setBottomLeft(Coordinate(-20.0, 50.0));
  second.setTopLeft(Coordinate(40.0, 50.0));
  second.setBottomRight(Coordinate(30.0, 100.0));
  second.setTopRight(Coordinate(50.0, 120.0));

  Footprint footprint;
  setCorners(footprint);
  // The left edge is moved away from that of the first set, and the update then caches its middle
  // at (0, 1). If interpolateEdge left the cache as valid, that value would come back below
  // instead of (10, 30).
  footprint.setTopLeft(Coordinate(0.0, 0.0));
  footprint.setBottomLeft(Coordinate(0.0, 2.0));
  footprint.updateMiddleCoordinates();

  // Fraction 0 copies the first set's left edge and makes the middles stale.
  footprint.interpolateEdge(0, first, second, 0.0);
  expectEqual(Coordinate(40.0, 30.0), footprint.coordinates[GroundCorners::TOP_LEFT]);
  expectEqual(Coordinate(-20.0, 30.0), footprint.coordinates[GroundCorners::BOTTOM_LEFT]);
  expectNear(10.0, 30.0, footprint.getLeftMiddle());

  // Any edge but 0 is the right edge; here half way along meridians 120 and 100.
  footprint.interpolateEdge(7, first, second, 0.5);
  // Half way from 10 to 50 is 30 for the top corner, and half way from 10 to 30 is 20 for the
  // bottom one. The left edge keeps the result of the first call.
  expectNear(30.0, 120.0, footprint.coordinates[GroundCorners::TOP_RIGHT]);
  expectNear(20.0, 100.0, footprint.coordinates[GroundCorners::BOTTOM_RIGHT]);
  expectEqual(Coordinate(40.0, 30.0), footprint.coordinates[GroundCorners::TOP_LEFT]);
}

TEST(Footprint, Prints) {
  Footprint footprint;
  setCorners(footprint);
  footprint.setCenter(Coordinate(10.5, 70.25));
  std::ostringstream shortForm;
  // No getter has run since the corners were set, so print itself has to bring the middles up to
  // date. They appear as left, centre, right, with the stream's default six significant digits:
  // 10.15108... becomes 10.1511.
  footprint.print(shortForm);
  EXPECT_EQ(
      "corner coordinates\n"
      "  lat:        -20        40        10        10\n"
      "  lon:         30        30       100       120\n"
      "middle coordinates\n"
      "  lat:         10      10.5   10.1511\n"
      "  lon:         30     70.25       110\n",
      shortForm.str());

  std::ostringstream longForm;
  // Here longitude precedes latitude. The first two rows hold the centre and then the four corners
  // in storage order, the AMF rows left middle, centre and right middle.
  footprint.printLong(longForm);
  EXPECT_EQ(
      " longitude:                                   70.25            30            30           100           120\n"
      " latitude:                                     10.5           -20            40            10            10\n"
      " AMF longitude:                                  30         70.25           110\n"
      " AMF latitude:                                   10          10.5       10.1511\n",
      longForm.str());
}
