/*
 * Checks the decoding of a 112-byte limb geolocation record into mirror positions, angles, heights
 * and coordinates. The tests read LIMB_RECORD, or a damaged copy of it, and expectDecoded compares
 * the result field by field; the copy tests use the same helper. The failure tests also pin how
 * far a read gets: values are stored as decoding proceeds, so an exception leaves the earlier ones
 * in place.
 */
#include "classes/Level1b/L1Geolocation/L1GeolocationLimb.h"

#include <gtest/gtest.h>

#include <string>

#include "classes/Generic/GenericException.h"
#include "classes/InputData/Geolocation/Coordinate.h"

using InputData::Coordinate;
using Level1b::L1GeolocationLimb;

namespace {

// 28 big-endian values of four bytes. Angles, heights and the radius are floats; latitudes and
// longitudes are signed integers in millionths of a degree, so -45 000 000 stands for -45 degrees.
const ByteBuffer LIMB_RECORD = {
    0x3F, 0xC0, 0x00, 0x00,  // ESM mirror position 1.5
    0xC0, 0x10, 0x00, 0x00,  // ASM mirror position -2.25
    0x42, 0xB4, 0x00, 0x00,  // sun zenith left 90
    0x42, 0x70, 0x00, 0x00,  // sun zenith centre 60
    0x41, 0xF0, 0x00, 0x00,  // sun zenith right 30
    0x43, 0xAF, 0x00, 0x00,  // sun azimuth left 350
    0x41, 0x20, 0x00, 0x00,  // sun azimuth centre 10
    0x00, 0x00, 0x00, 0x00,  // sun azimuth right 0
    0x41, 0xA0, 0x00, 0x00,  // los zenith left 20
    0x41, 0xA4, 0x00, 0x00,  // los zenith centre 20.5
    0x41, 0xF2, 0x00, 0x00,  // los zenith right 30.25
    0x41, 0x20, 0x00, 0x00,  // los azimuth left 10
    0x43, 0x48, 0x00, 0x00,  // los azimuth centre 200
    0x42, 0xC8, 0x00, 0x00,  // los azimuth right 100
    0x44, 0x48, 0x00, 0x00,  // satellite height 800
    0x45, 0xC7, 0x18, 0x00,  // Earth radius 6371
    0xFD, 0x51, 0x5A, 0xC0,  // sub-satellite latitude -45 000 000
    0x0E, 0xE6, 0xB2, 0x80,  // sub-satellite longitude 250 000 000
    0x00, 0x4C, 0x4B, 0x40,  // tangent point left latitude 5 000 000
    0xFF, 0xF0, 0xBD, 0xC0,  // tangent point left longitude -1 000 000, that is 359
    0x02, 0xAE, 0xA5, 0x40,  // tangent point centre latitude 45 000 000
    0x00, 0x00, 0x00, 0x00,  // tangent point centre longitude 0
    0x00, 0x98, 0x96, 0x80,  // tangent point right latitude 10 000 000
    0x05, 0xF5, 0xE1, 0x00,  // tangent point right longitude 100 000 000
    0x41, 0x20, 0x00, 0x00,  // tangent height left 10
    0x41, 0xA4, 0x00, 0x00,  // tangent height centre 20.5
    0x41, 0xF2, 0x00, 0x00,  // tangent height right 30.25
    0xC2, 0xF7, 0x00, 0x00,  // last float -123.5
};
// Byte position of the 22nd value: 21 x 4 = 84.
const std::size_t CENTRE_POINT_LONGITUDE = 84;

// Coordinates are scaled from integers, so the comparison allows a few units in the last place;
// the plain floats are compared exactly.
void expectCoordinate(double latitude, double longitude, const Coordinate& actual) {
  EXPECT_DOUBLE_EQ(latitude, actual.getLatitude());
  EXPECT_DOUBLE_EQ(longitude, actual.getLongitude());
}

void expectDecoded(const L1GeolocationLimb& geolocation) {
  EXPECT_EQ(1.5, geolocation.esmPosition);
  EXPECT_EQ(-2.25, geolocation.asmPosition);
  EXPECT_EQ(800.0, geolocation.height);
  EXPECT_EQ(6371.0, geolocation.radius);
  const InputData::GeolocationAngles& angles = geolocation.angles;
  EXPECT_EQ(90.0, angles.sunZenith[0]);
  EXPECT_EQ(60.0, angles.sunZenith[1]);
  EXPECT_EQ(30.0, angles.sunZenith[2]);
  EXPECT_EQ(350.0, angles.sunAzimuth[0]);
  EXPECT_EQ(10.0, angles.sunAzimuth[1]);
  EXPECT_EQ(0.0, angles.sunAzimuth[2]);
  EXPECT_EQ(20.0, angles.losZenith[0]);
  EXPECT_EQ(20.5, angles.losZenith[1]);
  EXPECT_EQ(30.25, angles.losZenith[2]);
  EXPECT_EQ(10.0, angles.losAzimuth[0]);
  EXPECT_EQ(200.0, angles.losAzimuth[1]);
  EXPECT_EQ(100.0, angles.losAzimuth[2]);
  // Not in the record but derived from the two azimuths, folded into 0 to 180: 350 and 10 differ
  // by 340, which gives 20; 10 and 200 differ by 190, which gives 170.
  EXPECT_EQ(20.0, angles.getRelativeAzimuth(0));
  EXPECT_EQ(170.0, angles.getRelativeAzimuth(1));
  EXPECT_EQ(100.0, angles.getRelativeAzimuth(2));
  expectCoordinate(-45.0, 250.0, geolocation.subSatellitePoint);
  expectCoordinate(5.0, 359.0, geolocation.tangentPosition.groundPoints[0]);
  expectCoordinate(45.0, 0.0, geolocation.tangentPosition.groundPoints[1]);
  expectCoordinate(10.0, 100.0, geolocation.tangentPosition.groundPoints[2]);
  EXPECT_EQ(10.0, geolocation.tangentPosition.heights[0]);
  EXPECT_EQ(20.5, geolocation.tangentPosition.heights[1]);
  EXPECT_EQ(30.25, geolocation.tangentPosition.heights[2]);
  // The record holds no value for this position, so it keeps its default.
  expectCoordinate(0.0, 0.0, geolocation.tangentPosition.position);
  EXPECT_EQ(-123.5, geolocation.trailingValue);
}

}  // namespace

TEST(L1GeolocationLimb, ReadDecodesTheRecord) {
  L1GeolocationLimb geolocation;
  std::uint32_t offset = 0;
  geolocation.read(&LIMB_RECORD, offset);
  EXPECT_EQ(112u, offset);
  expectDecoded(geolocation);
}

TEST(L1GeolocationLimb, CopyAndAssignmentKeepEveryValue) {
  L1GeolocationLimb geolocation;
  std::uint32_t offset = 0;
  geolocation.read(&LIMB_RECORD, offset);
  const L1GeolocationLimb copy(geolocation);
  expectDecoded(copy);
  // Declared first and assigned afterwards, because an initialisation would use the copy
  // constructor again instead of the assignment operator.
  L1GeolocationLimb assigned;
  assigned = geolocation;
  expectDecoded(assigned);
}

TEST(L1GeolocationLimb, CoordinateOutOfRangeIsAnInvalidProduct) {
  L1GeolocationLimb geolocation;
  std::uint32_t offset = 0;
  // A good read first gives the object known values, so that the checks at the end can tell kept
  // values from newly read ones.
  geolocation.read(&LIMB_RECORD, offset);

  ByteBuffer bytes = LIMB_RECORD;
  // Longitudes must stay below 360 degrees, so this is the smallest value refused at the upper
  // end.
  bytes[CENTRE_POINT_LONGITUDE] = 0x15;  // 360 000 000
  bytes[CENTRE_POINT_LONGITUDE + 1] = 0x75;
  bytes[CENTRE_POINT_LONGITUDE + 2] = 0x2A;
  bytes[CENTRE_POINT_LONGITUDE + 3] = 0x00;
  // A marker behind the bad coordinate: had the read gone on, the height would be 0 instead of
  // 30.25.
  bytes[104] = 0x00;  // tangent height right 0
  bytes[105] = 0x00;
  offset = 0;
  try {
    geolocation.read(&bytes, offset);
    // Without this line a read that throws nothing would pass the test unnoticed.
    ADD_FAILURE() << "expected InvalidL1FileException";
  } catch (const Generic::InvalidL1FileException& e) {
    EXPECT_EQ("Invalid latitudes/longitudes in Limb MDS", e.getDescription());
    EXPECT_EQ("Level1b.L1Geolocation.L1GeolocationLimb", e.getSubsystem());
    EXPECT_EQ("$Revision: 4621 $_src/classes/Level1b/L1Geolocation/L1GeolocationLimb_100", e.getErrNum());
    EXPECT_EQ(3, e.getSeverity());
    EXPECT_EQ("", e.getAction());
  }
  // Nothing after the coordinates was read.
  EXPECT_EQ(30.25, geolocation.tangentPosition.heights[2]);
  // The damaged copy has the same latitude, so it is the longitude that shows the old point was
  // kept.
  expectCoordinate(45.0, 0.0, geolocation.tangentPosition.groundPoints[1]);
}

TEST(L1GeolocationLimb, ShortBufferRaisesTheCodecAssertion) {
  // The last float starts at byte 108 and needs 112 bytes, but 111 are left. The failure therefore
  // comes from decoding that float, not from a length check up front.
  const ByteBuffer bytes(LIMB_RECORD.begin(), LIMB_RECORD.end() - 1);
  L1GeolocationLimb geolocation;
  std::uint32_t offset = 0;
  try {
    geolocation.read(&bytes, offset);
    ADD_FAILURE() << "expected the codec assertion";
  } catch (const Generic::AssertException& e) {
    EXPECT_EQ("src/utilities/General/Util_352: failed assertion `_offset + sizeof(DataType) <= _buffer->size()'",
              e.getDescription());
  }
  // Everything before the last float was stored.
  EXPECT_EQ(30.25, geolocation.tangentPosition.heights[2]);
  EXPECT_EQ(0.0, geolocation.trailingValue);
}
