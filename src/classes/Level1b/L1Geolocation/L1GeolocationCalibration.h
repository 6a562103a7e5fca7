#pragma once

#include "classes/InputData/Geolocation/Coordinate.h"

namespace Level1b {

// The geolocation of one monitoring readout, a plain value; the measurement record reader decodes
// its 20-byte record field by field.
class L1GeolocationCalibration {
 public:
  L1GeolocationCalibration() : esmPosition(0.0), asmPosition(0.0), sunZenith(0.0) {}

  double esmPosition;
  InputData::Coordinate subSatellitePoint;
  double asmPosition;
  // Sun zenith angle at the centre of the readout.
  double sunZenith;
};

}  // namespace Level1b
