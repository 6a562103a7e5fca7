#include "classes/Level1b/Calibration/SpectralBase.h"

#include "classes/Generic/GenericException.h"
#include "classes/Level1b/Calibration/KeyDataCodec.h"

namespace Level1b {

namespace {
const Generic::UnitName UNIT{"Level1b.Calibration.SpectralBase", "$Revision: 4498 $_",
                             "src/classes/Level1b/Calibration/SpectralBase"};
// Our own refusal of a short record; the description is completed with the numbers.
const Generic::ErrorSite SHORT_RECORD{0, 30, Generic::SEVERITY_ERROR,
                                      "Incomplete SPECTRAL_BASE record: ", "Check input file."};

// SPECTRAL_BASE record: 32768 bytes, one array of 8 x 1024 big-endian floats, channel-major.
constexpr std::uint32_t OFF_BASE_WAVELENGTH = 0;  // 8 x 1024 float  nm
static_assert(OFF_BASE_WAVELENGTH + Generic::NR_OF_CHANNELS * Generic::DETECTOR_PIXELS * 4 == SpectralBase::RECORD_SIZE,
              "fields must fill the record");
}  // namespace

SpectralBase::SpectralBase() : baseWavelength(Generic::NR_OF_CHANNELS) {}

void SpectralBase::read(const ByteBuffer& buffer, std::uint32_t& offset) {
  requireWholeRecord(buffer, offset, RECORD_SIZE, UNIT, SHORT_RECORD);
  readFloatArrays(buffer, offset, Generic::NR_OF_CHANNELS, baseWavelength);
}

}  // namespace Level1b
