#pragma once

#include "classes/InputData/Geolocation/Coordinate.h"

namespace Level1b {

// The mirror position and sub-satellite point of a readout; only the base of L1GeolocationScan.
class L1GeolocationBase {
 public:
  L1GeolocationBase() : esmPosition(0.0) {}

  // ESM mirror position, as stored in the record.
  double esmPosition;
  InputData::Coordinate subSatellitePoint;
};

}  // namespace Level1b
