/*
 * Checks the container that holds the corner coordinates of a limb state together with a list of
 * limb readout geolocations. The list starts empty and has to be sized with resize before
 * setGeolocation can fill it, because setting an entry does not make the list grow.
 */
#include "classes/InputData/Geolocation/LimbStateGeolocation.h"

#include <gtest/gtest.h>

#include "classes/InputData/Geolocation/Coordinate.h"
#include "support/ExpectThrown.h"

using InputData::Coordinate;
using InputData::LimbGeolocation;
using InputData::LimbStateGeolocation;
using PelvaneTest::expectAssertion;

namespace {
const char* const INDEX_ASSERTION =
    "src/classes/Level1b/../InputData/Geolocation/LimbStateGeolocation_64: failed assertion "
    "`_idx < limbGeolocations.size()'";
}  // namespace

TEST(LimbStateGeolocation, DefaultHasZeroCornersAndNoReadouts) {
  const LimbStateGeolocation state;
  EXPECT_EQ(4u, state.corners.coordinates.size());
  EXPECT_EQ(0.0, state.corners.coordinates[3].getLatitude());
  EXPECT_TRUE(state.limbGeolocations.empty());
}

TEST(LimbStateGeolocation, ResizeKeepsTheFirstEntries) {
  LimbStateGeolocation state;
  state.resize(3);
  LimbGeolocation g;
  g.setEarthRadius(6371.0);
  state.setGeolocation(1, g);
  state.resize(5);
  ASSERT_EQ(5u, state.limbGeolocations.size());
  EXPECT_EQ(6371.0, state.limbGeolocations[1].getEarthRadius());
  // Entries added by growing are default geolocations, while entry 1 keeps its radius.
  EXPECT_EQ(0.0, state.limbGeolocations[4].getEarthRadius());
  // Shrinking to 2 drops indices 2 to 4, so the filled entry 1 is the last one to survive.
  state.resize(2);
  ASSERT_EQ(2u, state.limbGeolocations.size());
  EXPECT_EQ(6371.0, state.limbGeolocations[1].getEarthRadius());
  state.resize(0);
  EXPECT_TRUE(state.limbGeolocations.empty());
}

TEST(LimbStateGeolocation, SetGeolocationChecksTheIndex) {
  LimbStateGeolocation state;
  state.resize(2);
  LimbGeolocation g;
  g.position.heights[0] = 42.0;
  state.setGeolocation(1, g);
  EXPECT_EQ(42.0, state.limbGeolocations[1].position.heights[0]);
  // Index 2 equals the size and is the first invalid one. In an empty state even index 0 is
  // refused.
  expectAssertion(INDEX_ASSERTION, [&] { state.setGeolocation(2, g); });
  LimbStateGeolocation empty;
  expectAssertion(INDEX_ASSERTION, [&] { empty.setGeolocation(0, g); });
  EXPECT_EQ(2u, state.limbGeolocations.size());
}

TEST(LimbStateGeolocation, AssignmentCopiesCornersAndReadouts) {
  LimbStateGeolocation source;
  source.corners.setTopRight(Coordinate(50.0, 359.0));
  source.resize(2);
  LimbGeolocation g;
  g.setSatelliteHeight(800.0);
  source.setGeolocation(0, g);
  LimbStateGeolocation target;
  // Starts longer than source, so the assignment has to cut the list from 7 to 2 and leave no old
  // readouts behind.
  target.resize(7);
  target = source;
  EXPECT_EQ(359.0, target.corners.coordinates[InputData::GroundCorners::TOP_RIGHT].getLongitude());
  ASSERT_EQ(2u, target.limbGeolocations.size());
  EXPECT_EQ(800.0, target.limbGeolocations[0].getSatelliteHeight());
}
