#include "classes/Level1b/L1Geolocation/L1GeolocationLimb.h"

#include <array>

#include "classes/Generic/GenericException.h"

namespace Level1b {

namespace {
const char* const LOGGER_NAME = "Level1b.L1Geolocation.L1GeolocationLimb";
const char* const REVISION = "$Revision: 4621 $_";
const char* const SOURCE_PATH = "src/classes/Level1b/L1Geolocation/L1GeolocationLimb";

const Generic::UnitName UNIT{LOGGER_NAME, REVISION, SOURCE_PATH};

// Raised without a record; the state's reader logs and wraps it.
const Generic::ErrorSite INVALID_COORDINATES{0, 100, Generic::SEVERITY_ERROR,
                                             "Invalid latitudes/longitudes in Limb MDS", ""};

// LIMB and OCCULTATION geolocation record: 112 bytes, big-endian.
constexpr std::uint32_t OFF_ESM_POSITION = 0;    // float      ESM mirror position
constexpr std::uint32_t OFF_ASM_POSITION = 4;    // float      ASM mirror position
constexpr std::uint32_t OFF_SCAN_PART = 8;       // 56 bytes   scan part
constexpr std::uint32_t OFF_COORDINATES = 64;    // 4 x 2 x int32, 1e-6 degree: sub-satellite point,
                                                 //            tangent ground points left, centre, right
constexpr std::uint32_t OFF_HEIGHTS = 96;        // 3 x float  tangent heights left, centre, right
constexpr std::uint32_t OFF_TRAILING = 108;      // float      not interpreted
constexpr std::uint32_t COORDINATE_COUNT = 4;
static_assert(OFF_ASM_POSITION == OFF_ESM_POSITION + 4 && OFF_SCAN_PART == OFF_ASM_POSITION + 4,
              "the scan part follows the mirror positions");
static_assert(OFF_COORDINATES == OFF_SCAN_PART + L1GeolocationScan::SCAN_PART_SIZE, "coordinates follow the scan part");
static_assert(OFF_HEIGHTS == OFF_COORDINATES + COORDINATE_COUNT * 8 && OFF_TRAILING == OFF_HEIGHTS + 12,
              "heights and the last float follow the coordinates");
static_assert(OFF_TRAILING + 4 == L1GeolocationLimb::RECORD_SIZE, "fields must fill the record");
}  // namespace

L1GeolocationLimb::L1GeolocationLimb() : asmPosition(0.0), trailingValue(0.0) {}

L1GeolocationLimb::~L1GeolocationLimb() = default;

void L1GeolocationLimb::read(const ByteBuffer* buffer, std::uint32_t& offset) {
  esmPosition = Generic::readFloat(buffer, offset);
  asmPosition = Generic::readFloat(buffer, offset);
  L1GeolocationScan::read(buffer, offset);

  std::int32_t raw[2 * COORDINATE_COUNT];
  readRawCoordinates(buffer, offset, raw, 2 * COORDINATE_COUNT);
  std::array<InputData::Coordinate, COORDINATE_COUNT> coordinates;
  toCoordinates(raw, coordinates.data(), COORDINATE_COUNT, UNIT, INVALID_COORDINATES);
  subSatellitePoint = coordinates[0];
  for (std::uint32_t i = 0; i < 3; ++i) tangentPosition.groundPoints[i] = coordinates[i + 1];
  for (double& tangentHeight : tangentPosition.heights) tangentHeight = Generic::readFloat(buffer, offset);
  trailingValue = Generic::readFloat(buffer, offset);
}

}  // namespace Level1b
