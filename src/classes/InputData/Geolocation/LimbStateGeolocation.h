#pragma once

#include <cstdint>
#include <vector>

#include "classes/InputData/Geolocation/GroundCorners.h"
#include "classes/InputData/Geolocation/LimbGeolocation.h"

namespace InputData {

// The geolocation of a limb or occultation retrieval state: its ground corners and one geolocation per
// readout, in readout order.
class LimbStateGeolocation {
 public:
  // Four zero corners, no readouts.
  LimbStateGeolocation() = default;

  // New entries are default geolocations; surplus ones go from the end.
  void resize(std::uint16_t n);
  void setGeolocation(std::uint16_t idx, const LimbGeolocation& geolocation);

  GroundCorners corners;
  std::vector<LimbGeolocation> limbGeolocations;
};

}  // namespace InputData
