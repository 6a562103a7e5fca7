#include "classes/Level1b/L1Geolocation/L1GeolocationNadir.h"

#include <array>

#include "classes/Generic/GenericException.h"

namespace Level1b {

namespace {
const char* const LOGGER_NAME = "Level1b.L1Geolocation.L1GeolocationNadir";
const char* const REVISION = "$Revision: 6160 $_";
const char* const SOURCE_PATH = "src/classes/Level1b/L1Geolocation/L1GeolocationNadir";

struct ErrorSite { int raiseLine; const char* description; const char* action; };
const ErrorSite INVALID_COORDINATES{101, "Invalid latitudes/longitudes in Nadir MDS", ""};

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
  float esm = 0.0f;
  esmPosition = Generic::readValue(buffer, offset, esm);
  L1GeolocationScan::read(buffer, offset);

  std::int32_t raw[2 * COORDINATE_COUNT];
  readRawCoordinates(buffer, offset, raw, 2 * COORDINATE_COUNT);
  std::array<InputData::Coordinate, COORDINATE_COUNT> coordinates;
  // Only the coordinate range check is turned into the product error; the codec's bounds
  // assertions above pass unchanged.
  try {
    for (std::uint32_t i = 0; i < COORDINATE_COUNT; ++i) coordinates[i] = toCoordinate(raw[2 * i], raw[2 * i + 1]);
  } catch (const Generic::AssertException&) {
    throw Generic::InvalidL1FileException(LOGGER_NAME,
                                          Generic::errorNumber(REVISION, SOURCE_PATH, INVALID_COORDINATES.raiseLine),
                                          INVALID_COORDINATES.description, INVALID_COORDINATES.action);
  }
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
