#pragma once

#include <cstdint>

#include "classes/InputData/Geolocation/TangentPosition.h"
#include "classes/Level1b/L1Geolocation/L1GeolocationScan.h"
#include "utilities/General/Util.h"

namespace Level1b {

// The geolocation of one limb or occultation readout: the scan part, the tangent points, the ASM
// mirror position and the record's last float.
class L1GeolocationLimb : public L1GeolocationScan {
 public:
  static constexpr std::uint32_t RECORD_SIZE = 112;

  L1GeolocationLimb();
  L1GeolocationLimb(const L1GeolocationLimb& other) = default;
  L1GeolocationLimb& operator=(const L1GeolocationLimb& other) = default;
  ~L1GeolocationLimb() override;

  // Decodes a whole 112-byte LIMB/OCCULTATION geolocation record; the offset advances by 112. A
  // coordinate out of range raises Generic::InvalidL1FileException and leaves the coordinates, the
  // tangent heights and trailingValue as they were.
  void read(const ByteBuffer* buffer, std::uint32_t& offset) override;

  // tangentPosition.position is not touched by read.
  InputData::TangentPosition tangentPosition;
  double asmPosition;
  // Not interpreted; the level-1c writer writes it back as the last float of its limb record.
  double trailingValue;
};

}  // namespace Level1b
