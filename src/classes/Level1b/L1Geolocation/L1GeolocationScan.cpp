#include "classes/Level1b/L1Geolocation/L1GeolocationScan.h"

#include <array>

#include "classes/Generic/GenericException.h"

namespace Level1b {

namespace {
// Scan part: 56 bytes, big-endian float32, three values each at left, centre, right.
constexpr std::uint32_t OFF_SUN_ZENITH = 0;    // 3 x float  sun zenith angles
constexpr std::uint32_t OFF_SUN_AZIMUTH = 12;  // 3 x float  sun azimuth angles
constexpr std::uint32_t OFF_LOS_ZENITH = 24;   // 3 x float  line-of-sight zenith angles
constexpr std::uint32_t OFF_LOS_AZIMUTH = 36;  // 3 x float  line-of-sight azimuth angles
constexpr std::uint32_t OFF_HEIGHT = 48;       // float      satellite height
constexpr std::uint32_t OFF_RADIUS = 52;       // float      Earth radius
static_assert(OFF_SUN_AZIMUTH == OFF_SUN_ZENITH + 12 && OFF_LOS_ZENITH == OFF_SUN_AZIMUTH + 12 &&
                  OFF_LOS_AZIMUTH == OFF_LOS_ZENITH + 12 && OFF_HEIGHT == OFF_LOS_AZIMUTH + 12,
              "the angle lists follow each other");
static_assert(OFF_RADIUS + 4 == L1GeolocationScan::SCAN_PART_SIZE, "fields must fill the part");

void readTriple(const ByteBuffer* buffer, std::uint32_t& offset, std::array<double, 3>& values) {
  for (double& value : values) value = Generic::readFloat(buffer, offset);
}
}  // namespace

L1GeolocationScan::L1GeolocationScan() : radius(0.0), height(0.0) {}

L1GeolocationScan::~L1GeolocationScan() = default;

// The record's angle order (sun zenith, sun azimuth, los zenith, los azimuth) is not the member order.
void L1GeolocationScan::read(const ByteBuffer* buffer, std::uint32_t& offset) {
  readTriple(buffer, offset, angles.sunZenith);
  readTriple(buffer, offset, angles.sunAzimuth);
  readTriple(buffer, offset, angles.losZenith);
  readTriple(buffer, offset, angles.losAzimuth);
  angles.invalidateRelativeAzimuth();
  // Height comes before radius in the record.
  height = Generic::readFloat(buffer, offset);
  radius = Generic::readFloat(buffer, offset);
}

void L1GeolocationScan::readRawCoordinates(const ByteBuffer* buffer, std::uint32_t& offset, std::int32_t* raw,
                                           std::uint32_t count) {
  if (static_cast<std::uint64_t>(offset) + static_cast<std::uint64_t>(count) * sizeof(std::int32_t) >
      buffer->size()) {
    Generic::raiseAssertion(Generic::CodecDetail::SOURCE_PATH, Generic::CodecDetail::LINE_READ_RUN_BOUNDS,
                            Generic::CodecDetail::EXPR_RUN_BOUNDS);
  }
  for (std::uint32_t i = 0; i < count; ++i) Generic::readValue(buffer, offset, raw[i]);
}

void L1GeolocationScan::toCoordinates(const std::int32_t* raw, InputData::Coordinate* coordinates, std::uint32_t count,
                                      const Generic::UnitName& unit, const Generic::ErrorSite& invalid) {
  // Only the coordinate range check becomes the product error; the codec's assertions of the raw read
  // have passed unchanged.
  try {
    for (std::uint32_t i = 0; i < count; ++i) {
      double longitude = raw[2 * i + 1] * 1e-6;
      if (longitude < 0.0) longitude += 360.0;
      coordinates[i].setLatitude(raw[2 * i] * 1e-6);
      coordinates[i].setLongitude(longitude);
    }
  } catch (const Generic::AssertException&) {
    Generic::raiseInvalidL1File(unit, invalid, "");
  }
}

}  // namespace Level1b
