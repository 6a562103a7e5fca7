#pragma once

#include <cstdint>

#include "classes/Level1b/Calibration/PolSensParamNadir.h"
#include "utilities/General/Util.h"

namespace Level1b {

// One POL_SENS_LIMB or POL_SENS_OCC record: the sensitivities at one ESM and ASM angle pair. Nothing in the
// record tells limb from occultation; only its data set does.
class PolSensParamLimb : public PolSensParamNadir {
 public:
  static constexpr std::uint32_t RECORD_SIZE = 65544;

  PolSensParamLimb();

  // Decodes one record at the running offset and advances it by RECORD_SIZE. The ASM angle stands before
  // the arrays. A record that does not lie wholly inside the buffer is refused with
  // Generic::InvalidL1FileException before anything changes.
  void read(const ByteBuffer& buffer, std::uint32_t& offset);

  double asmAngle;  // degrees
};

}  // namespace Level1b
