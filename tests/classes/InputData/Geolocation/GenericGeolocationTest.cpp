/*
 * Checks that copying and assigning a geolocation carries its data across, and that assigning
 * through the base type carries only the shared part. One helper builds a nadir geolocation with
 * values that differ from the defaults, a second compares the part that nadir and limb
 * geolocations have in common, and the tests then look at the position separately. Comparisons are
 * exact, because a copied double must not change at all.
 */
#include "classes/InputData/Geolocation/GenericGeolocation.h"

#include <gtest/gtest.h>

#include "classes/Generic/DateTime/DateTime.h"
#include "classes/InputData/Geolocation/Coordinate.h"
#include "classes/InputData/Geolocation/LimbGeolocation.h"
#include "classes/InputData/Geolocation/NadirGeolocation.h"

using Generic::DateTime;
using InputData::Coordinate;
using InputData::GenericGeolocation;
using InputData::GeolocationAngles;
using InputData::LimbGeolocation;
using InputData::NadirGeolocation;

namespace {

// A nadir readout with every field set to something a default geolocation does not hold.
NadirGeolocation filledNadir() {
  NadirGeolocation g;
  GeolocationAngles angles;
  angles.sunZenith = {30.0, 31.0, 32.0};
  angles.losZenith = {5.0, 0.5, 5.0};
  angles.sunAzimuth = {10.0, 11.0, 12.0};
  angles.losAzimuth = {350.0, 280.0, 20.0};
  // The relative azimuths are cached, so they have to be marked stale before setAngles hands the
  // angles to g. Otherwise g would keep answering with the zeros of a default object.
  angles.invalidateRelativeAzimuth();
  g.setAngles(angles);
  g.setEarthRadius(6371.5);
  g.setSatelliteHeight(799.25);
  g.setTime(DateTime(1000, 3600, 250000));
  g.position.setTopLeft(Coordinate(12.0, 359.5));
  g.position.setCenter(Coordinate(11.0, 0.25));
  g.position.subSatellitePoint = Coordinate(-3.0, 181.0);
  return g;
}

// Taking base references keeps position out of reach here, so callers have to check it themselves.
void expectGenericPart(const GenericGeolocation& expected, const GenericGeolocation& actual) {
  EXPECT_EQ(expected.getEarthRadius(), actual.getEarthRadius());
  EXPECT_EQ(expected.getSatelliteHeight(), actual.getSatelliteHeight());
  EXPECT_TRUE(expected.getTime() == actual.getTime());
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(expected.getAngles().sunZenith[i], actual.getAngles().sunZenith[i]);
    EXPECT_EQ(expected.getAngles().losAzimuth[i], actual.getAngles().losAzimuth[i]);
    // The stale marks travel with the angles: |10 - 350| = 340 gives 20, |11 - 280| 269 gives 91.
    EXPECT_EQ(expected.getAngles().getRelativeAzimuth(i), actual.getAngles().getRelativeAzimuth(i));
  }
}

}  // namespace

TEST(GenericGeolocation, DefaultIsZero) {
  const NadirGeolocation nadir;
  EXPECT_EQ(0.0, nadir.getEarthRadius());
  EXPECT_EQ(0.0, nadir.getSatelliteHeight());
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(0.0, nadir.getAngles().getRelativeAzimuth(i));
  EXPECT_EQ(7u, nadir.position.coordinates.size());
  EXPECT_EQ(0.0, nadir.position.subSatellitePoint.getLatitude());
  const LimbGeolocation limb;
  EXPECT_EQ(0.0, limb.position.heights[2]);
  EXPECT_EQ(0.0, limb.position.groundPoints[1].getLongitude());
}

TEST(GenericGeolocation, CopyAndAssignmentCarryEveryField) {
  const NadirGeolocation source = filledNadir();
  const NadirGeolocation copy(source);
  NadirGeolocation assigned;
  assigned = source;
  // Pointers let one loop put the copy-constructed and the assigned object through the same
  // checks.
  const NadirGeolocation* const targets[] = {&copy, &assigned};
  for (const NadirGeolocation* target : targets) {
    expectGenericPart(source, *target);
    // Literals are used from here on, since a field missing in both source and target would pass a
    // comparison between the two.
    EXPECT_EQ(20.0, target->getAngles().getRelativeAzimuth(0));
    EXPECT_EQ(359.5, target->position.coordinates[InputData::GroundCorners::TOP_LEFT].getLongitude());
    EXPECT_EQ(0.25, target->position.getCenter().getLongitude());
    EXPECT_EQ(181.0, target->position.subSatellitePoint.getLongitude());
  }

  LimbGeolocation limb;
  limb.setEarthRadius(6370.0);
  limb.position.heights = {10.0, 20.0, 30.0};
  limb.position.groundPoints[2] = Coordinate(-45.0, 270.0);
  const LimbGeolocation limbCopy(limb);
  EXPECT_EQ(6370.0, limbCopy.getEarthRadius());
  EXPECT_EQ(20.0, limbCopy.position.heights[1]);
  EXPECT_EQ(270.0, limbCopy.position.groundPoints[2].getLongitude());
}

TEST(GenericGeolocation, AssignmentThroughTheBaseLeavesThePosition) {
  const NadirGeolocation source = filledNadir();
  NadirGeolocation target;
  target.position.setBottomRight(Coordinate(1.0, 2.0));
  GenericGeolocation& base = target;
  // Both sides are seen as GenericGeolocation, so angles, radius, height and time are copied while
  // position stays: the bottom right longitude remains 2, and the sub-satellite longitude remains
  // 0 instead of becoming 181.
  base = static_cast<const GenericGeolocation&>(source);
  expectGenericPart(source, target);
  EXPECT_EQ(2.0, target.position.coordinates[InputData::GroundCorners::BOTTOM_RIGHT].getLongitude());
  EXPECT_EQ(0.0, target.position.subSatellitePoint.getLongitude());
}

TEST(GenericGeolocation, SelfAssignmentChangesNothing) {
  NadirGeolocation g = filledNadir();
  // Taken before the self-assignment, because comparing g with itself afterwards would prove
  // nothing.
  const NadirGeolocation before(g);
  NadirGeolocation& same = g;
  g = same;
  expectGenericPart(before, g);
  EXPECT_EQ(359.5, g.position.coordinates[InputData::GroundCorners::TOP_LEFT].getLongitude());
}
