#include "classes/Level1b/Calibration/PolSensParamLimb.h"

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/KeyDataCodec.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.Calibration.PolSensParamLimb", "$Revision: 4547 $_",
                             "src/classes/Level1b/Calibration/PolSensParamLimb"};
// Our own refusal of a short record; the description is completed with the numbers.
const Generic::ErrorSite SHORT_RECORD{0, 34, Generic::SEVERITY_ERROR,
                                      "Incomplete POL_SENS_LIMB record: ", "Check input file."};

// POL_SENS_LIMB and POL_SENS_OCC record: 65544 bytes, big-endian, arrays of 8 x 1024 floats channel-major.
constexpr std::uint32_t OFF_ESM_ANGLE = 0;  // float           degrees
constexpr std::uint32_t OFF_ASM_ANGLE = 4;  // float           degrees
constexpr std::uint32_t OFF_MU2 = 8;        // 8 x 1024 float
constexpr std::uint32_t OFF_MU3 = 32776;    // 8 x 1024 float
constexpr std::uint32_t ARRAY_SIZE = Generic::NR_OF_CHANNELS * Generic::DETECTOR_PIXELS * 4;
static_assert(OFF_ASM_ANGLE == OFF_ESM_ANGLE + 4 && OFF_MU2 == OFF_ASM_ANGLE + 4 && OFF_MU3 == OFF_MU2 + ARRAY_SIZE,
              "fields follow each other");
static_assert(OFF_MU3 + ARRAY_SIZE == PolSensParamLimb::RECORD_SIZE, "fields must fill the record");
}  // namespace

PolSensParamLimb::PolSensParamLimb() : asmAngle(0.0) {}

void PolSensParamLimb::read(const ByteBuffer& buffer, std::uint32_t& offset) {
  requireWholeRecord(buffer, offset, RECORD_SIZE, UNIT, SHORT_RECORD);
  esmAngle = Generic::readFloat(&buffer, offset);
  asmAngle = Generic::readFloat(&buffer, offset);
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, mu2);
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, mu3);
}

}  // namespace Level1b
