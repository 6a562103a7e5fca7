#include "classes/Level1b/L1Product/ClusterConfiguration.h"

#include <algorithm>
#include <string>

#include "classes/Generic/GenericException.h"

namespace Level1b {

namespace {
const char* const LOGGER_NAME = "Level1b.L1Product.ClusterConfiguration";
const char* const REVISION = "$Revision: 6876 $_";
const char* const SOURCE_PATH = "src/classes/Level1b/L1Product/ClusterConfiguration";

const Generic::UnitName UNIT{LOGGER_NAME, REVISION, SOURCE_PATH};

// Raised without a log record (log line 0); the STATES reader logs and wraps them. The value found stands
// between description and descriptionEnd.
using Generic::ErrorSite;
const ErrorSite BAD_ID{0, 93, Generic::SEVERITY_ERROR, "Invalid entry in cluster configuration data. Cluster ID(", "",
                       ") cannot be less than 1 or greater than 64."};
const ErrorSite BAD_CHANNEL{0, 101, Generic::SEVERITY_ERROR,
                            "Invalid entry in cluster configuration data. Channel number (", "",
                            ") cannot be less than 1 or greater than 8."};
const ErrorSite BAD_START{0, 109, Generic::SEVERITY_ERROR, "Invalid entry in cluster configuration data. Start pixel (",
                          "", ") cannot be greater than 1023."};
const ErrorSite BAD_LENGTH{0, 117, Generic::SEVERITY_ERROR,
                           "Invalid entry in cluster configuration data. Cluster length (", "",
                           ") must be positive and cannot be greater than 1024."};

// Cluster entry, 17 bytes, big-endian, fields in file order.
constexpr std::uint32_t OFF_ID = 0;                 // uint8   cluster id, 1..64
constexpr std::uint32_t OFF_CHANNEL = 1;            // uint8   channel, 1..8
constexpr std::uint32_t OFF_START_PIXEL = 2;        // uint16  first pixel, 0..1023
constexpr std::uint32_t OFF_LENGTH = 4;             // uint16  pixels, 1..1024
constexpr std::uint32_t OFF_EXPOSURE_TIME = 6;      // float   pixel exposure time, s
constexpr std::uint32_t OFF_INTEGRATION_TIME = 10;  // uint16  integration time, 1/16 s
constexpr std::uint32_t OFF_CO_ADDING = 12;         // uint16  co-adding factor
constexpr std::uint32_t OFF_READOUTS = 14;          // uint16  readouts per MDS record
constexpr std::uint32_t OFF_DATA_TYPE = 16;         // int8    pixel data type
static_assert(OFF_CHANNEL == OFF_ID + 1 && OFF_START_PIXEL == OFF_CHANNEL + 1 && OFF_LENGTH == OFF_START_PIXEL + 2 &&
                  OFF_EXPOSURE_TIME == OFF_LENGTH + 2 && OFF_INTEGRATION_TIME == OFF_EXPOSURE_TIME + 4 &&
                  OFF_CO_ADDING == OFF_INTEGRATION_TIME + 2 && OFF_READOUTS == OFF_CO_ADDING + 2 &&
                  OFF_DATA_TYPE == OFF_READOUTS + 2,
              "each field follows the one before");
static_assert(OFF_DATA_TYPE + 1 == ClusterConfiguration::ENTRY_SIZE, "fields must fill the entry");

// The readout period: exposure times below 1/16 s count as 1/16 s; periods are in 1/16 s and 16 bits wide.
constexpr double MINIMUM_EXPOSURE_TIME = 0.0625;
constexpr double TICKS_PER_SECOND = 16.0;
constexpr double PERIOD_LIMIT = 65536.0;
}  // namespace

ClusterConfiguration::ClusterConfiguration()
    : clusterId('0'),
      channel('0'),
      startPixel(0),
      length(0),
      pixelExposureTime(0),
      integrationTime(0),
      coAdding(0),
      readoutsPerDsr(0),
      dataType(0) {}

void ClusterConfiguration::read(const ByteBuffer* buffer, std::uint32_t& offset) {
  // Fields in file order; each read checks the buffer bounds, the data-type byte included.
  Generic::readValue(buffer, offset, clusterId);
  Generic::readValue(buffer, offset, channel);
  Generic::readValue(buffer, offset, startPixel);
  Generic::readValue(buffer, offset, length);
  pixelExposureTime = Generic::readFloat(buffer, offset);
  Generic::readValue(buffer, offset, integrationTime);
  Generic::readValue(buffer, offset, coAdding);
  Generic::readValue(buffer, offset, readoutsPerDsr);
  std::int8_t type = 0;
  Generic::readValue(buffer, offset, type);
  dataType = type;

  if (clusterId < 1 || clusterId > 64) Generic::raiseInvalidL1File(UNIT, BAD_ID, std::to_string(clusterId));
  if (channel < 1 || channel > 8) Generic::raiseInvalidL1File(UNIT, BAD_CHANNEL, std::to_string(channel));
  if (startPixel > 1023) Generic::raiseInvalidL1File(UNIT, BAD_START, std::to_string(startPixel));
  if (length == 0 || length > 1024) Generic::raiseInvalidL1File(UNIT, BAD_LENGTH, std::to_string(length));
}

}  // namespace Level1b

namespace Level1b {

// The product of the validated double is tested before it becomes an integer: converting a value beyond the
// target's range is undefined, and a wrapped period would pick wrong readouts or divide by zero.
std::uint16_t ClusterConfiguration::getReadoutPeriod() const {
  const double exposure = std::max(MINIMUM_EXPOSURE_TIME, pixelExposureTime);
  const double ticks = coAdding * exposure * TICKS_PER_SECOND + 0.5;
  if (!(ticks >= 0.0 && ticks < PERIOD_LIMIT)) return 0;
  return static_cast<std::uint16_t>(static_cast<std::uint64_t>(ticks));
}

bool ClusterConfiguration::isReadOutAt(std::uint32_t counter) const {
  const std::uint64_t period = getReadoutPeriod();
  return period != 0 && counter % period == 0;
}

}  // namespace Level1b
