#pragma once

#include <cstdint>

#include "classes/Generic/Container/ChannelVector.h"
#include "utilities/General/Util.h"

namespace Level1b {

// One POL_SENS_NADIR record: the polarisation sensitivities mu2 and mu3 per pixel at one ESM angle.
class PolSensParamNadir {
 public:
  static constexpr std::uint32_t RECORD_SIZE = 65540;

  // Angle 0, zero arrays.
  PolSensParamNadir();

  // Decodes one record at the running offset and advances it by RECORD_SIZE. A record that does not lie
  // wholly inside the buffer is refused with Generic::InvalidL1FileException before anything changes.
  void read(const ByteBuffer& buffer, std::uint32_t& offset);

  double esmAngle;  // degrees
  Generic::ChannelVector<double> mu2;
  Generic::ChannelVector<double> mu3;
};

}  // namespace Level1b
