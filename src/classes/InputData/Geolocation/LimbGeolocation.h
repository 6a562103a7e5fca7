#pragma once

#include "classes/InputData/Geolocation/Geolocation.h"
#include "classes/InputData/Geolocation/TangentPosition.h"

namespace InputData {

// The geolocation of one limb or occultation readout.
class LimbGeolocation : public Geolocation<TangentPosition> {
 public:
  LimbGeolocation() = default;
  LimbGeolocation(const LimbGeolocation& other) : LimbGeolocation() { *this = other; }
  ~LimbGeolocation() override = default;
  // The generic and template assignments stay reachable beside this one.
  using Geolocation<TangentPosition>::operator=;
  LimbGeolocation& operator=(const LimbGeolocation& other) {
    Geolocation<TangentPosition>::operator=(other);
    return *this;
  }
};

}  // namespace InputData
