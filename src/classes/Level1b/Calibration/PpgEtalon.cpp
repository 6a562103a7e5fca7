/*
 * Loads the per-pixel gain, etalon and flag data from one fixed-size record at the start of its
 * buffer. After a single bounds check, a local offset runs through four float arrays, which are
 * widened to double, and ends with an array of single bytes.
 */
#include "classes/Level1b/Calibration/PpgEtalon.h"

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/KeyDataCodec.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.Calibration.PpgEtalon", "$Revision: 4498 $_",
                             "src/classes/Level1b/Calibration/PpgEtalon"};
// Our own refusal of a short record; the description is completed with the numbers.
const Generic::ErrorSite SHORT_RECORD{0, 41, Generic::SEVERITY_ERROR,
                                      "Incomplete PPG_ETALON record: ", "Check input file."};

// PPG_ETALON record: 139264 bytes, big-endian, arrays of 8 x 1024 values channel-major.
constexpr std::uint32_t OFF_PPG_FACTOR = 0;         // 8 x 1024 float
constexpr std::uint32_t OFF_ETALON_FACTOR = 32768;  // 8 x 1024 float
constexpr std::uint32_t OFF_ARRAY_C = 65536;        // 8 x 1024 float
constexpr std::uint32_t OFF_ARRAY_D = 98304;        // 8 x 1024 float
constexpr std::uint32_t OFF_PIXEL_FLAGS = 131072;   // 8 x 1024 uint8
constexpr std::uint32_t ARRAY_SIZE = Generic::NR_OF_CHANNELS * Generic::DETECTOR_PIXELS * 4;
// Only the first offset is used by read; the others are held to the array size here, for example
// 98304 + 32768 = 131072 for the flags.
static_assert(OFF_ETALON_FACTOR == OFF_PPG_FACTOR + ARRAY_SIZE && OFF_ARRAY_C == OFF_ETALON_FACTOR + ARRAY_SIZE &&
                  OFF_ARRAY_D == OFF_ARRAY_C + ARRAY_SIZE && OFF_PIXEL_FLAGS == OFF_ARRAY_D + ARRAY_SIZE,
              "fields follow each other");
// ARRAY_SIZE counts 4 bytes per pixel but a flag takes one, hence the division: 32768 / 4 = 8192,
// and 131072 + 8192 = 139264.
static_assert(OFF_PIXEL_FLAGS + ARRAY_SIZE / 4 == PpgEtalon::RECORD_SIZE, "fields must fill the record");
}  // namespace

PpgEtalon::PpgEtalon()
    : ppgFactor(Generic::NR_OF_CHANNELS),
      etalonFactor(Generic::NR_OF_CHANNELS),
      arrayC(Generic::NR_OF_CHANNELS),
      arrayD(Generic::NR_OF_CHANNELS),
      pixelFlags(Generic::NR_OF_CHANNELS) {}

void PpgEtalon::read(const ByteBuffer& buffer) {
  requireWholeRecord(buffer, 0, RECORD_SIZE, UNIT, SHORT_RECORD);
  std::uint32_t offset = OFF_PPG_FACTOR;
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, ppgFactor);
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, etalonFactor);
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, arrayC);
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, arrayD);
  // The flags are bytes, so they bypass the float helper and keep their type. They go through a
  // local of 8 channels that then replaces the member, and must come last because the offset
  // reaches 131072 only after the four float arrays.
  Generic::ChannelVector<unsigned char> flags(Generic::NR_OF_CHANNELS);
  flags.read(&buffer, offset, Generic::NR_OF_CHANNELS);
  pixelFlags = flags;
}

}  // namespace Level1b
