#pragma once

#include <cstdint>

#include "classes/Level1b/Calibration/RadSensParamNadir.h"
#include "utilities/General/Util.h"

namespace Level1b {

// One RAD_SENS_LIMB or RAD_SENS_OCC record: the radiance sensitivity at one ESM and ASM angle pair.
class RadSensParamLimb : public RadSensParamNadir {
 public:
  static constexpr std::uint32_t RECORD_SIZE = 32776;

  RadSensParamLimb();

  // Decodes one record at the running offset and advances it by RECORD_SIZE. The ASM angle stands before
  // the array. A record that does not lie wholly inside the buffer is refused with
  // Generic::InvalidL1FileException before anything changes.
  void read(const ByteBuffer& buffer, std::uint32_t& offset);

  double asmAngle;  // degrees
};

}  // namespace Level1b
