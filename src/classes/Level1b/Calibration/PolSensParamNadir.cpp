#include "classes/Level1b/Calibration/PolSensParamNadir.h"

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/KeyDataCodec.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.Calibration.PolSensParamNadir", "$Revision: 4547 $_",
                             "src/classes/Level1b/Calibration/PolSensParamNadir"};
// Our own refusal of a short record; the description is completed with the numbers.
const Generic::ErrorSite SHORT_RECORD{0, 36, Generic::SEVERITY_ERROR,
                                      "Incomplete POL_SENS_NADIR record: ", "Check input file."};

// POL_SENS_NADIR record: 65540 bytes, big-endian, arrays of 8 x 1024 floats channel-major.
constexpr std::uint32_t OFF_ESM_ANGLE = 0;  // float           degrees
constexpr std::uint32_t OFF_MU2 = 4;        // 8 x 1024 float
constexpr std::uint32_t OFF_MU3 = 32772;    // 8 x 1024 float
constexpr std::uint32_t ARRAY_SIZE = Generic::NR_OF_CHANNELS * Generic::DETECTOR_PIXELS * 4;
static_assert(OFF_MU2 == OFF_ESM_ANGLE + 4 && OFF_MU3 == OFF_MU2 + ARRAY_SIZE, "fields follow each other");
static_assert(OFF_MU3 + ARRAY_SIZE == PolSensParamNadir::RECORD_SIZE, "fields must fill the record");
}  // namespace

PolSensParamNadir::PolSensParamNadir() : esmAngle(0.0), mu2(Generic::NR_OF_CHANNELS), mu3(Generic::NR_OF_CHANNELS) {}

void PolSensParamNadir::read(const ByteBuffer& buffer, std::uint32_t& offset) {
  requireWholeRecord(buffer, offset, RECORD_SIZE, UNIT, SHORT_RECORD);
  esmAngle = Generic::readFloat(&buffer, offset);
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, mu2);
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, mu3);
}

}  // namespace Level1b
