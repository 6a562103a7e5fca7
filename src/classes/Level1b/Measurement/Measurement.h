#pragma once

#include "classes/Level1b/Measurement/GenericMeasurement.h"

namespace Level1b {

// A readout with its geolocation; Geo is L1GeolocationNadir, L1GeolocationLimb or
// L1GeolocationCalibration.
template <typename Geo>
class Measurement : public GenericMeasurement {
 public:
  Measurement() = default;
  Measurement(const Measurement& other) = default;
  ~Measurement() override = default;

  Measurement& operator=(const Measurement& other) {
    if (this != &other) {
      GenericMeasurement::operator=(other);
      geolocation = other.geolocation;
    }
    return *this;
  }

  // Takes the detector data only; the geolocation stays as it was. The states store calibrated
  // copies back this way.
  Measurement& operator=(const GenericMeasurement& other) {
    if (this != &other) GenericMeasurement::operator=(other);
    return *this;
  }

  Geo geolocation;
};

}  // namespace Level1b
