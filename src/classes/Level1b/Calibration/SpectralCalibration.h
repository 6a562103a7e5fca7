#pragma once

#include <cstdint>
#include <vector>

#include "classes/Generic/Container/ChannelVector.h"
#include "classes/Generic/Container/Polynomial.h"
#include "utilities/General/Util.h"

namespace Level1b {

// One SPECTRAL_CALIBRATION record: per channel a polynomial in the pixel index giving the pixel wavelengths
// at one orbit phase, and the channel's wavelength calibration error.
class SpectralCalibration {
 public:
  static constexpr std::uint32_t RECORD_SIZE = 372;
  // Coefficients per channel in the record; a read polynomial carries one more, zero.
  static constexpr std::uint32_t COEFFICIENTS = 5;

  // Orbit phase 0, eight polynomials of five zero coefficients, zero words and errors.
  SpectralCalibration();

  // Decodes one record at the running offset and advances it by RECORD_SIZE. A record that does not lie
  // wholly inside the buffer is refused with Generic::InvalidL1FileException before anything changes.
  void read(const ByteBuffer& buffer, std::uint32_t& offset);

  // Channel c, pixel p: polynomial c at x = p. The caller adds the spectral base.
  Generic::ChannelVector<double> computeWavelengthGrid() const;

  // calibrationError[channel]; a channel not below 8 raises Generic::AssertException.
  double getCalibrationError(std::uint16_t channel) const;

  double orbitPhase;
  std::vector<Generic::Polynomial> polynomials;
  std::vector<double> wordsA;  // no step reads them
  std::vector<double> calibrationError;
};

}  // namespace Level1b
