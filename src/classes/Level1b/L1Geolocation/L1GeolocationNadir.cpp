#include "classes/Level1b/L1Geolocation/L1GeolocationNadir.h"

#include <array>

#include "classes/Generic/GenericException.h"

namespace Level1b {

namespace {
const char* const LOGGER_NAME = "Level1b.L1Geolocation.L1GeolocationNadir";
const char* const REVISION = "$Revision: 6160 $_";
const char* const SOURCE_PATH = "src/classes/Level1b/L1Geolocation/L1GeolocationNadir";

const Generic::UnitName UNIT{LOGGER_NAME, REVISION, SOURCE_PATH};

// Raised without a record; the state's reader logs and wraps it.
const Generic::ErrorSite INVALID_COORDINATES{0, 101, Generic::SEVERITY_ERROR,
                                             "Invalid latitudes/longitudes in Nadir MDS", ""};

// NADIR geolocation record: 108 bytes, big-endian.
constexpr std::uint32_t OFF_ESM_POSITION = 0;  // float      ESM mirror position
constexpr std::uint32_t OFF_SCAN_PART = 4;     // 56 bytes   scan part
constexpr std::uint32_t OFF_COORDINATES = 60;  // 6 x 2 x int32, 1e-6 degree: sub-satellite point,
                                               //            four corners, centre
constexpr std::uint32_t COORDINATE_COUNT = 6;
static_assert(OFF_SCAN_PART == OFF_ESM_POSITION + 4, "the scan part follows the mirror position");
static_assert(OFF_COORDINATES == OFF_SCAN_PART + L1GeolocationScan::SCAN_PART_SIZE, "coordinates follow the scan part");
static_assert(OFF_COORDINATES + COORDINATE_COUNT * 8 == L1GeolocationNadir::RECORD_SIZE, "fields must fill the record");
}  // namespace

L1GeolocationNadir::~L1GeolocationNadir() = default;

void L1GeolocationNadir::read(const ByteBuffer* buffer, std::uint32_t& offset) {
  esmPosition = Generic::readFloat(buffer, offset);
  L1GeolocationScan::read(buffer, offset);

  std::int32_t raw[2 * COORDINATE_COUNT];
  readRawCoordinates(buffer, offset, raw, 2 * COORDINATE_COUNT);
  std::array<InputData::Coordinate, COORDINATE_COUNT> coordinates;
  toCoordinates(raw, coordinates.data(), COORDINATE_COUNT, UNIT, INVALID_COORDINATES);
  subSatellitePoint = coordinates[0];
  // Record order of the corners: bottom left, top left, bottom right, top right; then the centre,
  // which is footprint entry 6.
  footprint.setBottomLeft(coordinates[1]);
  footprint.setTopLeft(coordinates[2]);
  footprint.setBottomRight(coordinates[3]);
  footprint.setTopRight(coordinates[4]);
  footprint.setCenter(coordinates[5]);
}

}  // namespace Level1b
