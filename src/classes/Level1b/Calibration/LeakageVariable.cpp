/*
 * Decodes the dark data of one orbit phase from a record inside a longer run of equal records. The
 * caller owns the offset: it enters at the first byte of a record and leaves at the first byte of
 * the next, which lets LeakageCurrent loop without computing positions. Inside the record,
 * position follows purely from the sequence and the sizes of the reads.
 */
#include "classes/Level1b/Calibration/LeakageVariable.h"

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/KeyDataCodec.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.Calibration.LeakageVariable", "$Revision: 4520 $_",
                             "src/classes/Level1b/Calibration/LeakageVariable"};
// Our own refusal of a short record; the description is completed with the numbers.
const Generic::ErrorSite SHORT_RECORD{0, 52, Generic::SEVERITY_ERROR,
                                      "Incomplete LEAKAGE_VARIABLE record: ", "Check input file."};

// These lengths are used both in the layout checks and in the reads, so changing one without the
// offsets stops the build.
constexpr std::uint32_t VALUES_A = 10;
constexpr std::uint32_t VALUES_B = 7;
constexpr std::uint32_t VALUES_C = 7;
constexpr std::uint32_t VALUES_D = 2;
constexpr std::uint32_t VALUES_E = 2;
// LEAKAGE_VARIABLE record: 90228 bytes, big-endian, arrays of 1024 floats per channel, channel-major.
constexpr std::uint32_t OFF_ORBIT_PHASE = 0;                 // float
constexpr std::uint32_t OFF_VALUES_A = 4;                    // 10 x float
constexpr std::uint32_t OFF_VARIABLE_LEAKAGE = 44;           // 3 x 1024 float, channels 6 to 8
constexpr std::uint32_t OFF_VARIABLE_LEAKAGE_ERROR = 12332;  // 3 x 1024 float
constexpr std::uint32_t OFF_STRAY_LEAKAGE = 24620;           // 8 x 1024 float
constexpr std::uint32_t OFF_STRAY_LEAKAGE_ERROR = 57388;     // 8 x 1024 float
constexpr std::uint32_t OFF_VALUES_B = 90156;                // 7 x float
constexpr std::uint32_t OFF_VALUES_C = 90184;                // 7 x float
constexpr std::uint32_t OFF_VALUES_D = 90212;                // 2 x float
constexpr std::uint32_t OFF_VALUES_E = 90220;                // 2 x float
// Bytes of a single channel, 1024 x 4 = 4096, since the arrays here have either 3 or 8 channels.
constexpr std::uint32_t CHANNEL_SIZE = Generic::DETECTOR_PIXELS * 4;
// Worked through, 44 + 3 x 4096 = 12332 and 24620 + 8 x 4096 = 57388. The 3 is written out here,
// while read uses VARIABLE_CHANNELS; the two must stay equal.
static_assert(OFF_VALUES_A == OFF_ORBIT_PHASE + 4 && OFF_VARIABLE_LEAKAGE == OFF_VALUES_A + VALUES_A * 4 &&
                  OFF_VARIABLE_LEAKAGE_ERROR == OFF_VARIABLE_LEAKAGE + 3 * CHANNEL_SIZE &&
                  OFF_STRAY_LEAKAGE == OFF_VARIABLE_LEAKAGE_ERROR + 3 * CHANNEL_SIZE &&
                  OFF_STRAY_LEAKAGE_ERROR == OFF_STRAY_LEAKAGE + 8 * CHANNEL_SIZE &&
                  OFF_VALUES_B == OFF_STRAY_LEAKAGE_ERROR + 8 * CHANNEL_SIZE &&
                  OFF_VALUES_C == OFF_VALUES_B + VALUES_B * 4 && OFF_VALUES_D == OFF_VALUES_C + VALUES_C * 4 &&
                  OFF_VALUES_E == OFF_VALUES_D + VALUES_D * 4,
              "fields follow each other");
// The last list ends at 90220 + 2 x 4 = 90228. LeakageCurrent multiplies RECORD_SIZE by the record
// count for its own bounds check, so it must equal what read consumes.
static_assert(OFF_VALUES_E + VALUES_E * 4 == LeakageVariable::RECORD_SIZE, "fields must fill the record");
}  // namespace

LeakageVariable::LeakageVariable()
    : orbitPhase(0.0),
      variableLeakage(VARIABLE_CHANNELS),
      variableLeakageError(VARIABLE_CHANNELS),
      strayLeakage(Generic::NR_OF_CHANNELS),
      strayLeakageError(Generic::NR_OF_CHANNELS),
      valuesB(VALUES_B, 0.0),
      valuesC(VALUES_C, 0.0),
      valuesD(VALUES_D, 0.0),
      valuesE(VALUES_E, 0.0) {}

void LeakageVariable::read(const ByteBuffer& buffer, std::uint32_t& offset) {
  // LeakageCurrent has already checked the whole run of records; this check makes read usable
  // alone and at any offset.
  requireWholeRecord(buffer, offset, RECORD_SIZE, UNIT, SHORT_RECORD);
  orbitPhase = Generic::readFloat(&buffer, offset);
  readFloatList(buffer, offset, VALUES_A, valuesA);
  // The channel count decides how many bytes are taken: 3 x 4096 = 12288 for each of these two
  // arrays. Passing 8 here would consume 20480 bytes too many and shift every later field.
  readFloatArrays(buffer, offset, VARIABLE_CHANNELS, variableLeakage);
  readFloatArrays(buffer, offset, VARIABLE_CHANNELS, variableLeakageError);
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, strayLeakage);
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, strayLeakageError);
  readFloatList(buffer, offset, VALUES_B, valuesB);
  readFloatList(buffer, offset, VALUES_C, valuesC);
  readFloatList(buffer, offset, VALUES_D, valuesD);
  readFloatList(buffer, offset, VALUES_E, valuesE);
}

}  // namespace Level1b
