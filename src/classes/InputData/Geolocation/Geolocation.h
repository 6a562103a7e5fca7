#pragma once

#include "classes/InputData/Geolocation/GenericGeolocation.h"

namespace InputData {

// A readout geolocation with its position on the ground: a Footprint for nadir readouts, a
// TangentPosition for limb readouts.
template <typename T>
class Geolocation : public GenericGeolocation {
 public:
  Geolocation() = default;
  // Default construction, then the assignment: a copy goes through the same path as an assignment.
  Geolocation(const Geolocation& other) : Geolocation() { *this = other; }
  ~Geolocation() override = default;

  using GenericGeolocation::operator=;
  virtual Geolocation& operator=(const Geolocation& other) {
    if (this == &other) return *this;
    GenericGeolocation::operator=(other);
    position = other.position;
    return *this;
  }

  T position;
};

}  // namespace InputData
