/*
 * Checks the conversion of a latitude and longitude in degrees into a unit vector, and the vector
 * arithmetic. The axes follow from the cases: x points to latitude 0, longitude 0, y to longitude
 * 90 and z to the north pole.
 */
#include "classes/InputData/Geolocation/Cartesian.h"

#include <gtest/gtest.h>

#include <cmath>

#include "classes/InputData/Geolocation/Coordinate.h"

using InputData::Cartesian;
using InputData::Coordinate;

TEST(Cartesian, SetGivesTheUnitVectorOfTheCoordinate) {
  struct Case { double latitude; double longitude; double x; double y; double z; };
  // The components are cos(lat) cos(lon), cos(lat) sin(lon) and sin(lat). At 45, 315 this gives
  // 0.7071 * 0.7071 = 0.5, then -0.5 and 0.7071.
  const Case cases[] = {
      {0.0, 0.0, 1.0, 0.0, 0.0},
      {0.0, 90.0, 0.0, 1.0, 0.0},
      {90.0, 0.0, 0.0, 0.0, 1.0},
      {-30.0, 180.0, -0.8660254037844387, 0.0, -0.5},
      {45.0, 315.0, 0.5, -0.5, 0.7071067811865476},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.latitude << ", " << c.longitude);
    Cartesian v;
    v.set(Coordinate(c.latitude, c.longitude));
    // The cosine of a rounded 90 degrees is about 6e-17 and not 0, so exact comparison would fail.
    EXPECT_NEAR(c.x, v.x, 1e-15);
    EXPECT_NEAR(c.y, v.y, 1e-15);
    EXPECT_NEAR(c.z, v.z, 1e-15);
    EXPECT_NEAR(1.0, v.length(), 1e-15);
  }
}

TEST(Cartesian, OperatorsWorkComponentByComponent) {
  Cartesian a;
  a.x = 1.0;
  a.y = 2.0;
  a.z = 3.0;
  Cartesian b;
  b.x = -4.0;
  b.y = 0.5;
  b.z = 2.0;
  const Cartesian sum = a + b;
  const Cartesian difference = a - b;
  const Cartesian scaled = 2.0 * a;
  EXPECT_EQ(-3.0, sum.x);
  EXPECT_EQ(2.5, sum.y);
  EXPECT_EQ(5.0, sum.z);
  EXPECT_EQ(5.0, difference.x);
  EXPECT_EQ(1.5, difference.y);
  EXPECT_EQ(1.0, difference.z);
  EXPECT_EQ(3.0, a * b);  // -4 + 1 + 6
  EXPECT_EQ(2.0, scaled.x);
  EXPECT_EQ(6.0, scaled.z);
  EXPECT_EQ(std::sqrt(14.0), a.length());
}
