#include "classes/InputData/Geolocation/GeolocationAngles.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/InputData/Geolocation/TangentPosition.h"

using InputData::GeolocationAngles;

TEST(GeolocationAngles, DefaultIsAllZero) {
  const GeolocationAngles angles;
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(0.0, angles.sunZenith[i]);
    EXPECT_EQ(0.0, angles.losZenith[i]);
    EXPECT_EQ(0.0, angles.sunAzimuth[i]);
    EXPECT_EQ(0.0, angles.losAzimuth[i]);
    EXPECT_EQ(0.0, angles.getRelativeAzimuth(i));
  }
}

TEST(GeolocationAngles, RelativeAzimuthIsTheSmallerAngleBetweenTheAzimuths) {
  struct Case { double sun; double los; double relative; };
  const Case cases[] = {
      {10.0, 350.0, 20.0},
      {0.0, 180.0, 180.0},
      {350.0, 10.0, 20.0},
      {100.0, 30.0, 70.0},
      {0.0, 180.5, 179.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sun << " " << c.los);
    GeolocationAngles angles;
    angles.sunAzimuth[1] = c.sun;
    angles.losAzimuth[1] = c.los;
    angles.invalidateRelativeAzimuth();
    EXPECT_EQ(c.relative, angles.getRelativeAzimuth(1));
  }
}

TEST(GeolocationAngles, RelativeAzimuthIsRecomputedOnlyWhenStale) {
  GeolocationAngles angles;
  angles.sunAzimuth = {10.0, 20.0, 30.0};
  angles.losAzimuth = {0.0, 0.0, 0.0};
  // Not yet marked stale: the cached zeros stand.
  EXPECT_EQ(0.0, angles.getRelativeAzimuth(2));
  angles.invalidateRelativeAzimuth();
  EXPECT_EQ(30.0, angles.getRelativeAzimuth(2));
  angles.sunAzimuth[2] = 40.0;
  EXPECT_EQ(30.0, angles.getRelativeAzimuth(2));
  angles.updateRelativeAzimuth(2);
  EXPECT_EQ(40.0, angles.getRelativeAzimuth(2));

  // A copy carries the stale marks.
  angles.invalidateRelativeAzimuth();
  angles.sunAzimuth[0] = 50.0;
  const GeolocationAngles copy(angles);
  EXPECT_EQ(50.0, copy.getRelativeAzimuth(0));
}

TEST(GeolocationAngles, IndexBeyondTheThreeEntriesRaises) {
  const GeolocationAngles angles;
  try {
    angles.getRelativeAzimuth(3);
    ADD_FAILURE() << "expected the index assertion";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ("src/classes/InputData/Geolocation/GeolocationAngles_74: failed assertion `_idx < 3'",
              e.getDescription());
  }
}

TEST(GeolocationAngles, Prints) {
  GeolocationAngles angles;
  angles.sunZenith = {30.0, 31.5, 33.0};
  angles.sunAzimuth = {10.0, 100.0, 200.0};
  angles.losZenith = {5.0, 0.25, 5.0};
  angles.losAzimuth = {350.0, 280.0, 20.0};
  angles.invalidateRelativeAzimuth();
  std::ostringstream shortForm;
  angles.print(shortForm);
  EXPECT_EQ(
      "sun angles\n"
      "  zenith:          30      31.5        33\n"
      "  azimuth:         10       100       200\n"
      "los angles\n"
      "  zenith:           5      0.25         5\n"
      "  azimuth:        350       280        20\n"
      "relative azimuth\n"
      "                   20       180       180\n",
      shortForm.str());

  std::ostringstream longForm;
  angles.printLong(longForm);
  EXPECT_EQ(
      " sun zenith angles:                              30          31.5            33\n"
      " sun azimuth angles:                             10           100           200\n"
      " line of sight zenith angles:                     5          0.25             5\n"
      " line of sight azimuth angles:                  350           280            20\n",
      longForm.str());
}

TEST(TangentPosition, DefaultIsAllZero) {
  const InputData::TangentPosition tangent;
  EXPECT_EQ(0.0, tangent.position.getLatitude());
  for (unsigned i = 0; i < 3; ++i) {
    EXPECT_EQ(0.0, tangent.groundPoints[i].getLatitude());
    EXPECT_EQ(0.0, tangent.groundPoints[i].getLongitude());
    EXPECT_EQ(0.0, tangent.heights[i]);
  }
}
