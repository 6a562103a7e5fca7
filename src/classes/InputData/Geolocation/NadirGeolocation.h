#pragma once

#include "classes/InputData/Geolocation/Footprint.h"
#include "classes/InputData/Geolocation/Geolocation.h"

namespace InputData {

// The geolocation of one nadir readout.
class NadirGeolocation : public Geolocation<Footprint> {
 public:
  NadirGeolocation() = default;
  NadirGeolocation(const NadirGeolocation& other) : NadirGeolocation() { *this = other; }
  ~NadirGeolocation() override = default;
  // The generic and template assignments stay reachable beside this one.
  using Geolocation<Footprint>::operator=;
  NadirGeolocation& operator=(const NadirGeolocation& other) {
    Geolocation<Footprint>::operator=(other);
    return *this;
  }
};

}  // namespace InputData
