#pragma once

#include <cstdint>

#include "classes/Generic/Container/ChannelVector.h"
#include "utilities/General/Util.h"

namespace Level1b {

// One RAD_SENS_NADIR record: the radiance sensitivity per pixel at one ESM angle.
class RadSensParamNadir {
 public:
  static constexpr std::uint32_t RECORD_SIZE = 32772;

  // Angle 0, zero array.
  RadSensParamNadir();

  // Decodes one record at the running offset and advances it by RECORD_SIZE. A record that does not lie
  // wholly inside the buffer is refused with Generic::InvalidL1FileException before anything changes.
  void read(const ByteBuffer& buffer, std::uint32_t& offset);

  double esmAngle;  // degrees
  // The radiometric step divides the signal by it.
  Generic::ChannelVector<double> sensitivity;
};

}  // namespace Level1b
