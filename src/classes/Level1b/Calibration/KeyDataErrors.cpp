#include "classes/Level1b/Calibration/KeyDataErrors.h"

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/KeyDataCodec.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.Calibration.KeyDataErrors", "$Revision: 4498 $_",
                             "src/classes/Level1b/Calibration/KeyDataErrors"};
// Our own refusal of a short record; the description is completed with the numbers.
const Generic::ErrorSite SHORT_RECORD{0, 33, Generic::SEVERITY_ERROR,
                                      "Incomplete ERRORS_ON_KEY_DATA record: ", "Check input file."};

// ERRORS_ON_KEY_DATA record: 294912 bytes, array k (0 to 8) of 8 x 1024 big-endian floats at 32768 k.
constexpr std::uint32_t ARRAY_SIZE = Generic::NR_OF_CHANNELS * Generic::DETECTOR_PIXELS * 4;
static_assert(KeyDataErrors::ARRAYS * ARRAY_SIZE == KeyDataErrors::RECORD_SIZE, "fields must fill the record");
}  // namespace

KeyDataErrors::KeyDataErrors() : errorArrays(ARRAYS, Generic::ChannelVector<double>(Generic::NR_OF_CHANNELS)) {}

void KeyDataErrors::read(const ByteBuffer& buffer, std::uint32_t& offset) {
  requireWholeRecord(buffer, offset, RECORD_SIZE, UNIT, SHORT_RECORD);
  errorArrays.resize(ARRAYS, Generic::ChannelVector<double>(Generic::NR_OF_CHANNELS));
  for (Generic::ChannelVector<double>& array : errorArrays) {
    readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, array);
  }
}

}  // namespace Level1b
