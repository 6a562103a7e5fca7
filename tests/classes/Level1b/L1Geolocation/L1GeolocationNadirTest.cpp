#include "classes/Level1b/L1Geolocation/L1GeolocationNadir.h"

#include <gtest/gtest.h>

#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/InputData/Geolocation/Coordinate.h"

using InputData::Coordinate;
using Level1b::L1GeolocationNadir;

namespace {

// One NADIR geolocation record, preceded by two bytes that are not part of it.
const std::uint32_t START = 2;
const ByteBuffer NADIR_RECORD = {
    0xEE, 0xEE,              // not part of the record
    0x3F, 0xC0, 0x00, 0x00,  // ESM mirror position 1.5
    0x41, 0xF0, 0x00, 0x00,  // sun zenith left 30
    0x41, 0xFC, 0x00, 0x00,  // sun zenith centre 31.5
    0x42, 0x04, 0x00, 0x00,  // sun zenith right 33
    0x41, 0x20, 0x00, 0x00,  // sun azimuth left 10
    0x42, 0xC8, 0x00, 0x00,  // sun azimuth centre 100
    0x43, 0x48, 0x00, 0x00,  // sun azimuth right 200
    0x40, 0xA0, 0x00, 0x00,  // los zenith left 5
    0x3E, 0x80, 0x00, 0x00,  // los zenith centre 0.25
    0xC0, 0xA0, 0x00, 0x00,  // los zenith right -5
    0x43, 0xAF, 0x00, 0x00,  // los azimuth left 350
    0x43, 0x8C, 0x00, 0x00,  // los azimuth centre 280
    0x41, 0xA0, 0x00, 0x00,  // los azimuth right 20
    0x44, 0x48, 0x00, 0x00,  // satellite height 800
    0x45, 0xC7, 0x18, 0x00,  // Earth radius 6371
    0x00, 0xBE, 0xBC, 0x20,  // sub-satellite latitude 12 500 000
    0xFF, 0xF0, 0xBD, 0xC0,  // sub-satellite longitude -1 000 000, that is 359
    0xFE, 0xCE, 0xD3, 0x00,  // first corner latitude -20 000 000
    0x01, 0xC9, 0xC3, 0x80,  // first corner longitude 30 000 000
    0x02, 0x62, 0x5A, 0x00,  // second corner latitude 40 000 000
    0x01, 0xC9, 0xC3, 0x80,  // second corner longitude 30 000 000
    0x00, 0x98, 0x96, 0x80,  // third corner latitude 10 000 000
    0x05, 0xF5, 0xE1, 0x00,  // third corner longitude 100 000 000
    0x00, 0x98, 0x96, 0x80,  // fourth corner latitude 10 000 000
    0x07, 0x27, 0x0E, 0x00,  // fourth corner longitude 120 000 000
    0x00, 0xA0, 0x37, 0xA0,  // centre latitude 10 500 000
    0x04, 0x2F, 0xEE, 0x10,  // centre longitude 70 250 000
};
// Positions in NADIR_RECORD.
const std::size_t SUN_AZIMUTH_LEFT = START + 16;
const std::size_t FOURTH_CORNER_LATITUDE = START + 92;
const std::size_t FOURTH_CORNER_LONGITUDE = START + 96;

void patch(ByteBuffer& bytes, std::size_t position, std::initializer_list<unsigned char> value) {
  std::copy(value.begin(), value.end(), bytes.begin() + static_cast<std::ptrdiff_t>(position));
}

void expectCoordinate(double latitude, double longitude, const Coordinate& actual) {
  EXPECT_DOUBLE_EQ(latitude, actual.getLatitude());
  EXPECT_DOUBLE_EQ(longitude, actual.getLongitude());
}

}  // namespace

TEST(L1GeolocationNadir, ReadDecodesTheRecord) {
  L1GeolocationNadir geolocation;
  std::uint32_t offset = START;
  geolocation.read(&NADIR_RECORD, offset);
  EXPECT_EQ(START + 108, offset);

  EXPECT_EQ(1.5, geolocation.esmPosition);
  EXPECT_EQ(800.0, geolocation.height);
  EXPECT_EQ(6371.0, geolocation.radius);
  const InputData::GeolocationAngles& angles = geolocation.angles;
  EXPECT_EQ(30.0, angles.sunZenith[0]);
  EXPECT_EQ(31.5, angles.sunZenith[1]);
  EXPECT_EQ(33.0, angles.sunZenith[2]);
  EXPECT_EQ(10.0, angles.sunAzimuth[0]);
  EXPECT_EQ(100.0, angles.sunAzimuth[1]);
  EXPECT_EQ(200.0, angles.sunAzimuth[2]);
  EXPECT_EQ(5.0, angles.losZenith[0]);
  EXPECT_EQ(0.25, angles.losZenith[1]);
  EXPECT_EQ(-5.0, angles.losZenith[2]);
  EXPECT_EQ(350.0, angles.losAzimuth[0]);
  EXPECT_EQ(280.0, angles.losAzimuth[1]);
  EXPECT_EQ(20.0, angles.losAzimuth[2]);
  EXPECT_EQ(20.0, angles.getRelativeAzimuth(0));
  EXPECT_EQ(180.0, angles.getRelativeAzimuth(1));
  EXPECT_EQ(180.0, angles.getRelativeAzimuth(2));

  expectCoordinate(12.5, 359.0, geolocation.subSatellitePoint);
  const InputData::Footprint& footprint = geolocation.footprint;
  expectCoordinate(-20.0, 30.0, footprint.coordinates[0]);  // bottom left
  expectCoordinate(40.0, 30.0, footprint.coordinates[1]);   // top left
  expectCoordinate(10.0, 100.0, footprint.coordinates[2]);  // bottom right
  expectCoordinate(10.0, 120.0, footprint.coordinates[3]);  // top right
  expectCoordinate(10.5, 70.25, footprint.coordinates[6]);  // centre
  expectCoordinate(0.0, 0.0, footprint.subSatellitePoint);  // the record's goes to the geolocation
  // Edge middles from the new corners: meridian 30 from -20 to 40, and latitude 10 from 100 to 120
  // (atan(tan 10 / cos 10)).
  EXPECT_NEAR(10.0, footprint.getLeftMiddle().getLatitude(), 1e-9);
  EXPECT_NEAR(30.0, footprint.getLeftMiddle().getLongitude(), 1e-9);
  EXPECT_NEAR(10.151081711048134, footprint.getRightMiddle().getLatitude(), 1e-9);
  EXPECT_NEAR(110.0, footprint.getRightMiddle().getLongitude(), 1e-9);
}

TEST(L1GeolocationNadir, RereadingRefreshesTheDerivedValues) {
  L1GeolocationNadir geolocation;
  std::uint32_t offset = START;
  geolocation.read(&NADIR_RECORD, offset);
  EXPECT_EQ(20.0, geolocation.angles.getRelativeAzimuth(0));
  EXPECT_NEAR(10.0, geolocation.footprint.getLeftMiddle().getLatitude(), 1e-9);

  ByteBuffer next = NADIR_RECORD;
  patch(next, SUN_AZIMUTH_LEFT, {0x42, 0x70, 0x00, 0x00});  // sun azimuth left 60
  patch(next, START + 76, {0x02, 0xFA, 0xF0, 0x80});        // top left latitude 50 000 000
  offset = START;
  geolocation.read(&next, offset);
  EXPECT_EQ(70.0, geolocation.angles.getRelativeAzimuth(0));
  EXPECT_NEAR(15.0, geolocation.footprint.getLeftMiddle().getLatitude(), 1e-9);
}

TEST(L1GeolocationNadir, LongitudesAtTheEdgesOfTheRange) {
  struct Case { const char* name; unsigned char bytes[4]; double longitude; };
  const Case cases[] = {
      {"-360 000 000 becomes 0", {0xEA, 0x8A, 0xD6, 0x00}, 0.0},
      {"-1 000 000 becomes 359", {0xFF, 0xF0, 0xBD, 0xC0}, 359.0},
      {"0 stays 0", {0x00, 0x00, 0x00, 0x00}, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteBuffer bytes = NADIR_RECORD;
    patch(bytes, FOURTH_CORNER_LONGITUDE, {c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]});
    L1GeolocationNadir geolocation;
    std::uint32_t offset = START;
    geolocation.read(&bytes, offset);
    EXPECT_DOUBLE_EQ(c.longitude, geolocation.footprint.coordinates[3].getLongitude());
  }
}

TEST(L1GeolocationNadir, CoordinateOutOfRangeIsAnInvalidProduct) {
  struct Case { const char* name; std::size_t position; unsigned char bytes[4]; };
  const Case cases[] = {
      {"latitude 90 000 001 in the fifth coordinate", FOURTH_CORNER_LATITUDE, {0x05, 0x5D, 0x4A, 0x81}},
      {"latitude -90 000 001", FOURTH_CORNER_LATITUDE, {0xFA, 0xA2, 0xB5, 0x7F}},
      {"longitude 360 000 000", FOURTH_CORNER_LONGITUDE, {0x15, 0x75, 0x2A, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    L1GeolocationNadir geolocation;
    std::uint32_t offset = START;
    geolocation.read(&NADIR_RECORD, offset);

    // The next record has other angles and a bad coordinate.
    ByteBuffer bytes = NADIR_RECORD;
    patch(bytes, START, {0x40, 0xA0, 0x00, 0x00});             // ESM mirror position 5
    patch(bytes, SUN_AZIMUTH_LEFT, {0x42, 0x70, 0x00, 0x00});  // sun azimuth left 60
    patch(bytes, START + 68, {0x00, 0x00, 0x00, 0x00});        // first corner latitude 0
    patch(bytes, c.position, {c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]});
    offset = START;
    try {
      geolocation.read(&bytes, offset);
      ADD_FAILURE() << "expected InvalidL1FileException";
    } catch (const Generic::InvalidL1FileException& e) {
      EXPECT_EQ("Invalid latitudes/longitudes in Nadir MDS", e.getDescription());
      EXPECT_EQ("Level1b.L1Geolocation.L1GeolocationNadir", e.getSubsystem());
      EXPECT_EQ("$Revision: 6160 $_src/classes/Level1b/L1Geolocation/L1GeolocationNadir_101", e.getErrNum());
      EXPECT_EQ(3, e.getSeverity());
      EXPECT_EQ("", e.getAction());
    }
    // Mirror position and scan part are new, the coordinates are those of the previous record.
    EXPECT_EQ(5.0, geolocation.esmPosition);
    EXPECT_EQ(70.0, geolocation.angles.getRelativeAzimuth(0));
    expectCoordinate(-20.0, 30.0, geolocation.footprint.coordinates[0]);
    expectCoordinate(12.5, 359.0, geolocation.subSatellitePoint);
  }
}

TEST(L1GeolocationNadir, ShortBufferRaisesTheCodecAssertionNotTheProductError) {
  struct Case { std::size_t length; const char* expected; };
  const Case cases[] = {
      {START + 107,
       "src/utilities/General/Util_410: failed assertion `_offset + _count * sizeof(DataType) <= _buffer->size()'"},
      {START + 30, "src/utilities/General/Util_352: failed assertion `_offset + sizeof(DataType) <= _buffer->size()'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const ByteBuffer bytes(NADIR_RECORD.begin(), NADIR_RECORD.begin() + static_cast<std::ptrdiff_t>(c.length));
    L1GeolocationNadir geolocation;
    std::uint32_t offset = START;
    try {
      geolocation.read(&bytes, offset);
      ADD_FAILURE() << "expected the codec assertion";
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(c.expected, e.getDescription());
    }
  }
}
