/*
 * Decodes the radiance sensitivity of every pixel at one ESM angle. Records can follow each other
 * in a buffer, since the caller's offset is checked against the full record size and then moved on
 * by the angle and the array.
 */
#include "classes/Level1b/Calibration/RadSensParamNadir.h"

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/KeyDataCodec.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.Calibration.RadSensParamNadir", "$Revision: 4547 $_",
                             "src/classes/Level1b/Calibration/RadSensParamNadir"};
// Our own refusal of a short record; the description is completed with the numbers.
const Generic::ErrorSite SHORT_RECORD{0, 33, Generic::SEVERITY_ERROR,
                                      "Incomplete RAD_SENS_NADIR record: ", "Check input file."};

// RAD_SENS_NADIR record: 32772 bytes, big-endian.
constexpr std::uint32_t OFF_ESM_ANGLE = 0;    // float           degrees
constexpr std::uint32_t OFF_SENSITIVITY = 4;  // 8 x 1024 float, channel-major
static_assert(OFF_SENSITIVITY == OFF_ESM_ANGLE + 4, "fields follow each other");
// One angle and one full array: 4 + 8 x 1024 x 4 = 32772.
static_assert(OFF_SENSITIVITY + Generic::NR_OF_CHANNELS * Generic::DETECTOR_PIXELS * 4 ==
                  RadSensParamNadir::RECORD_SIZE,
              "fields must fill the record");
}  // namespace

RadSensParamNadir::RadSensParamNadir() : esmAngle(0.0), sensitivity(Generic::NR_OF_CHANNELS) {}

void RadSensParamNadir::read(const ByteBuffer& buffer, std::uint32_t& offset) {
  requireWholeRecord(buffer, offset, RECORD_SIZE, UNIT, SHORT_RECORD);
  // The angle has to be taken first, as it moves offset by the 4 bytes that lead to the array. The
  // limb record has a second angle before its array and is 4 bytes longer, so this sequence does
  // not fit it.
  esmAngle = Generic::readFloat(&buffer, offset);
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, sensitivity);
}

}  // namespace Level1b
