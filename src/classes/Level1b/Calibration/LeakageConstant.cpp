/*
 * Loads the orbit-independent dark arrays from a single fixed-size record. The bounds are checked
 * for the whole record first, after which one local offset runs from byte 0 through the arrays and
 * lists, so the order of the calls is what assigns bytes to members.
 */
#include "classes/Level1b/Calibration/LeakageConstant.h"

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/KeyDataCodec.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.Calibration.LeakageConstant", "$Revision: 4520 $_",
                             "src/classes/Level1b/Calibration/LeakageConstant"};
// Our own refusal of a short record; the description is completed with the numbers.
const Generic::ErrorSite SHORT_RECORD{0, 44, Generic::SEVERITY_ERROR,
                                      "Incomplete LEAKAGE_CONSTANT record: ", "Check input file."};

constexpr std::uint32_t LIST_VALUES = 14;
// LEAKAGE_CONSTANT record: 163952 bytes, big-endian, arrays of 8 x 1024 floats channel-major.
constexpr std::uint32_t OFF_DARK_OFFSET = 0;            // 8 x 1024 float
constexpr std::uint32_t OFF_DARK_OFFSET_ERROR = 32768;  // 8 x 1024 float
constexpr std::uint32_t OFF_DARK_RATE = 65536;          // 8 x 1024 float
constexpr std::uint32_t OFF_DARK_RATE_ERROR = 98304;    // 8 x 1024 float
constexpr std::uint32_t OFF_VALUES_A = 131072;          // 14 x float
constexpr std::uint32_t OFF_VALUES_B = 131128;          // 14 x float
constexpr std::uint32_t OFF_NOISE = 131184;             // 8 x 1024 float
// Bytes of one full array: 8 channels x 1024 pixels x 4 bytes = 32768.
constexpr std::uint32_t ARRAY_SIZE = Generic::NR_OF_CHANNELS * Generic::DETECTOR_PIXELS * 4;
// Past the first field, read seeks to none of these offsets; the checks tie the written layout to
// the field sizes, as in 131072 + 14 x 4 = 131128. They do not notice a changed order of calls in
// read.
static_assert(OFF_DARK_OFFSET_ERROR == OFF_DARK_OFFSET + ARRAY_SIZE &&
                  OFF_DARK_RATE == OFF_DARK_OFFSET_ERROR + ARRAY_SIZE &&
                  OFF_DARK_RATE_ERROR == OFF_DARK_RATE + ARRAY_SIZE &&
                  OFF_VALUES_A == OFF_DARK_RATE_ERROR + ARRAY_SIZE && OFF_VALUES_B == OFF_VALUES_A + LIST_VALUES * 4 &&
                  OFF_NOISE == OFF_VALUES_B + LIST_VALUES * 4,
              "fields follow each other");
static_assert(OFF_NOISE + ARRAY_SIZE == LeakageConstant::RECORD_SIZE, "fields must fill the record");
}  // namespace

LeakageConstant::LeakageConstant()
    : darkOffset(Generic::NR_OF_CHANNELS),
      darkOffsetError(Generic::NR_OF_CHANNELS),
      darkRate(Generic::NR_OF_CHANNELS),
      darkRateError(Generic::NR_OF_CHANNELS),
      noise(Generic::NR_OF_CHANNELS),
      valuesA(LIST_VALUES, 0.0),
      valuesB(LIST_VALUES, 0.0) {}

void LeakageConstant::read(const ByteBuffer& buffer) {
  // This one check covers all the reads below, so a refused buffer leaves the earlier values of
  // every member in place.
  requireWholeRecord(buffer, 0, RECORD_SIZE, UNIT, SHORT_RECORD);
  std::uint32_t offset = OFF_DARK_OFFSET;
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, darkOffset);
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, darkOffsetError);
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, darkRate);
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, darkRateError);
  // The two lists must be read here, between darkRateError and noise, although the class declares
  // them last. Together they move the offset from 131072 to 131184, where noise begins; reading
  // noise earlier would take list values for pixels.
  readFloatList(buffer, offset, LIST_VALUES, valuesA);
  readFloatList(buffer, offset, LIST_VALUES, valuesB);
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, noise);
}

}  // namespace Level1b
