#pragma once

#include <cstdint>

#include "classes/Generic/Container/ChannelVector.h"
#include "utilities/General/Util.h"

namespace Level1b {

// The SPECTRAL_BASE record: the per-pixel wavelength base added to the spectral-calibration polynomials.
class SpectralBase {
 public:
  static constexpr std::uint32_t RECORD_SIZE = 32768;

  // 8 channels of zeros.
  SpectralBase();

  // Decodes one record at the running offset and advances it by RECORD_SIZE. A record that does not lie
  // wholly inside the buffer is refused with Generic::InvalidL1FileException before anything changes.
  void read(const ByteBuffer& buffer, std::uint32_t& offset);

  Generic::ChannelVector<double> baseWavelength;
};

}  // namespace Level1b
