/*
 * Checks the value range of Coordinate, its construction from numbers or from a vector, and its
 * binary form. Latitude is valid from -90 to 90 with both ends, longitude from 0 up to but not
 * including 360, and anything else raises an assertion instead of being wrapped or clamped. The
 * assertion text tells which check fired: the setters and the two-number constructor have their
 * own, and construction from a vector reports the setter's. The written form is two four-byte
 * integers, latitude first.
 */
#include "classes/InputData/Geolocation/Coordinate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/InputData/Geolocation/Cartesian.h"
#include "support/ExpectThrown.h"

using InputData::Cartesian;
using InputData::Coordinate;
using PelvaneTest::expectAssertion;

namespace {

const std::string SET_LATITUDE_ASSERT =
    "src/classes/InputData/Geolocation/Coordinate_197: failed assertion `_latitude >= -90.0 && _latitude <= 90.0'";
const std::string SET_LONGITUDE_ASSERT =
    "src/classes/InputData/Geolocation/Coordinate_207: failed assertion `_longitude >= 0.0 && _longitude < 360.0'";
const std::string NEW_LATITUDE_ASSERT =
    "src/classes/InputData/Geolocation/Coordinate_161: failed assertion `latitude >= -90.0 && latitude <= 90.0'";
const std::string NEW_LONGITUDE_ASSERT =
    "src/classes/InputData/Geolocation/Coordinate_162: failed assertion `longitude >= 0.0 && longitude < 360.0'";
// Comparisons with NaN are false, so a range check written as "inside the limits" refuses it
// without a separate test.
const double NaN = std::numeric_limits<double>::quiet_NaN();

// Takes raw components instead of going through Cartesian::set, so that zero, NaN and vectors of
// other lengths can be built.
Cartesian vector(double x, double y, double z) {
  Cartesian v;
  v.x = x;
  v.y = y;
  v.z = z;
  return v;
}

}  // namespace

TEST(Coordinate, SettersAcceptTheClosedLatitudeAndHalfOpenLongitudeRange) {
  struct Case { double latitude; double longitude; };
  // 359.99999999999994 is the largest double below 360, the last longitude accepted.
  const Case cases[] = {{-90.0, 0.0}, {90.0, 359.99999999999994}, {0.0, 180.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.latitude);
    Coordinate coordinate;
    coordinate.setLatitude(c.latitude);
    coordinate.setLongitude(c.longitude);
    EXPECT_EQ(c.latitude, coordinate.getLatitude());
    EXPECT_EQ(c.longitude, coordinate.getLongitude());
  }
}

TEST(Coordinate, SettersRefuseValuesOutsideTheRangeAndKeepTheOldValue) {
  struct Case { const char* name; bool latitude; double value; const std::string& expected; };
  const Case cases[] = {
      {"latitude above 90", true, 90.000001, SET_LATITUDE_ASSERT},
      {"latitude below -90", true, -90.000001, SET_LATITUDE_ASSERT},
      {"latitude NaN", true, NaN, SET_LATITUDE_ASSERT},
      {"longitude 360", false, 360.0, SET_LONGITUDE_ASSERT},
      {"longitude negative", false, -1e-9, SET_LONGITUDE_ASSERT},
      {"longitude NaN", false, NaN, SET_LONGITUDE_ASSERT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Coordinate coordinate(12.5, 250.25);
    // The check has to come before the store: after the assertion both values must still be those
    // given to the constructor.
    expectAssertion(c.expected, [&] {
      if (c.latitude) {
        coordinate.setLatitude(c.value);
      } else {
        coordinate.setLongitude(c.value);
      }
    });
    EXPECT_EQ(12.5, coordinate.getLatitude());
    EXPECT_EQ(250.25, coordinate.getLongitude());
  }
}

TEST(Coordinate, ConstructorChecksLatitudeBeforeLongitude) {
  struct Case { double latitude; double longitude; const std::string& expected; };
  // In the first case both values are out of range and the latitude is reported, which fixes the
  // order of the checks.
  const Case cases[] = {
      {91.0, 360.0, NEW_LATITUDE_ASSERT},
      {-91.0, 10.0, NEW_LATITUDE_ASSERT},
      {45.0, 360.0, NEW_LONGITUDE_ASSERT},
      {45.0, -0.5, NEW_LONGITUDE_ASSERT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    expectAssertion(c.expected, [&] { Coordinate coordinate(c.latitude, c.longitude); });
  }
}

TEST(Coordinate, FromVector) {
  // -DBL_MIN / pi * 180: a vector in the equator plane gets this guard latitude, not 0.
  const double GUARD_LATITUDE = -1.2748734119735198e-306;
  struct Case { const char* name; Cartesian v; double latitude; double longitude; };
  // Length has no influence: (2, 2, sqrt(8)) has sqrt(4 + 4) in the equator plane and the same in
  // z, hence latitude 45. Where x and y are both 0 no longitude is defined, and 180 is stored for
  // the poles and the zero vector alike.
  const Case cases[] = {
      {"zero vector", vector(0, 0, 0), -90.0, 180.0},
      {"x axis", vector(1, 0, 0), GUARD_LATITUDE, 0.0},
      {"y axis", vector(0, 1, 0), GUARD_LATITUDE, 90.0},
      {"minus y axis", vector(0, -1, 0), GUARD_LATITUDE, 270.0},
      {"minus x axis", vector(-1, 0, 0), GUARD_LATITUDE, 180.0},
      {"north pole", vector(0, 0, 1), 90.0, 180.0},
      {"south pole, not unit length", vector(0, 0, -5), -90.0, 180.0},
      {"not unit length", vector(2, 2, std::sqrt(8.0)), 45.0, 45.0},
      // The guard divided by sqrt(2).
      {"third quadrant", vector(-1, -1, 0), -9.014716347609064e-307, 225.0},
      // atan gives -1e-300 degrees, +360 rounds to 360.0: stored as longitude 0.
      {"a hair below longitude 360", vector(1, -1e-298, 0), GUARD_LATITUDE, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Coordinate coordinate(c.v);
    // This comparison allows a few units in the last place, relative to the value, so it still
    // tells the tiny guard latitude from 0; a fixed tolerance would not.
    EXPECT_DOUBLE_EQ(c.latitude, coordinate.getLatitude());
    EXPECT_DOUBLE_EQ(c.longitude, coordinate.getLongitude());
    // Checked with a strict limit because adding 360 to a tiny negative angle can round up to the
    // excluded end of the range.
    EXPECT_LT(coordinate.getLongitude(), 360.0);
  }
}

TEST(Coordinate, FromNaNVectorRaisesTheLatitudeCheck) {
  expectAssertion(SET_LATITUDE_ASSERT, [] { Coordinate coordinate(vector(NaN, 0, 0)); });
}

TEST(Coordinate, WriteRoundsByAddingHalfAndTruncatingTowardZero) {
  struct Case { const char* name; Coordinate coordinate; ByteBuffer expected; };
  // Values are big-endian signed millionths of a degree. From 180 on, 360 is subtracted from the
  // longitude, so 200 becomes -160. Adding 0.5 and cutting the fraction turns -160 000 000 into
  // -159 999 999, one unit nearer to zero, while positive whole values stay as they are.
  const Case cases[] = {
      {"longitude 200 written as -160", Coordinate(45.5, 200.0),
       {0x02, 0xB6, 0x46, 0x60,    // 45 500 000
        0xF6, 0x76, 0x98, 0x01}},  // -159 999 999
      {"negative values round up", Coordinate(-10.0, 0.0),
       {0xFF, 0x67, 0x69, 0x81,    // -9 999 999
        0x00, 0x00, 0x00, 0x00}},
      {"longitude 180 is the first written as negative", Coordinate(90.0, 180.0),
       {0x05, 0x5D, 0x4A, 0x80,    // 90 000 000
        0xF5, 0x45, 0x6B, 0x01}},  // -179 999 999
      {"guard latitude written as 0", Coordinate(vector(0, 1, 0)),
       {0x00, 0x00, 0x00, 0x00,
        0x05, 0x5D, 0x4A, 0x80}},  // 90 000 000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The extra leading byte shows that writing begins at the given offset and leaves what
    // precedes it alone; the offset then moves from 1 to 1 + 8 = 9.
    ByteBuffer buffer(9, 0xAA);
    std::uint32_t offset = 1;
    c.coordinate.write(&buffer, offset);
    EXPECT_EQ(9u, offset);
    EXPECT_EQ(0xAA, buffer[0]);
    EXPECT_EQ(c.expected, ByteBuffer(buffer.begin() + 1, buffer.end()));
  }
}

TEST(Coordinate, WriteIntoTooShortBufferRaisesTheCodecAssertion) {
  // The latitude fills bytes 0 to 3, then the longitude needs 4 + 4 = 8 bytes and finds 7. A
  // failed write is not undone: the offset has already advanced past the latitude.
  ByteBuffer buffer(7, 0);
  std::uint32_t offset = 0;
  expectAssertion(
      "src/utilities/General/Util_598: failed assertion `_offset + sizeof(DataType) <= _buffer->size()'",
      [&] { Coordinate(1.0, 2.0).write(&buffer, offset); });
  EXPECT_EQ(4u, offset);  // the latitude fitted
}
