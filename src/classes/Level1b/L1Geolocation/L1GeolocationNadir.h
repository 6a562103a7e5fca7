#pragma once

#include <cstdint>

#include "classes/InputData/Geolocation/Footprint.h"
#include "classes/Level1b/L1Geolocation/L1GeolocationScan.h"
#include "utilities/General/Util.h"

namespace Level1b {

// The geolocation of one nadir readout: the scan part and the readout's footprint.
class L1GeolocationNadir : public L1GeolocationScan {
 public:
  static constexpr std::uint32_t RECORD_SIZE = 108;

  L1GeolocationNadir() = default;
  L1GeolocationNadir(const L1GeolocationNadir& other) = default;
  L1GeolocationNadir& operator=(const L1GeolocationNadir& other) = default;
  ~L1GeolocationNadir() override;

  // Decodes a whole 108-byte NADIR geolocation record; the offset advances by 108. A coordinate out
  // of range raises Generic::InvalidL1FileException and leaves the coordinates and the footprint as
  // they were (the mirror position and the scan part are already replaced).
  void read(const ByteBuffer* buffer, std::uint32_t& offset) override;

  InputData::Footprint footprint;
};

}  // namespace Level1b
